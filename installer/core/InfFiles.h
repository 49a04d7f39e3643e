// Listing of INF files and the plain file copy of the "adb" folder.
#pragma once

#include "InfStrings.h"
#include "Platform.h"

namespace penwick {

// Search pattern "<folder>*.*" into `pattern`; false when it would not fit
// a buffer of kMaxPath characters with its terminator.
bool MakeSearchPattern(const CString& folder, CString& pattern);

// Appends "<folder><name>" for every file (not folder) whose name ends in
// the lower-case letters "inf" and, with a non-empty filter, contains the
// filter. `folder` ends in a backslash. 1 when listed, 0 when it cannot be.
int FindInfFiles(Platform& platform, const CString& folder, const CString& filter, CStringArray& list);

// Copies every file of `folder` (ending in a backslash) to "C:\Windows\"
// under its own name, replacing files there; failed copies are passed over.
// 1 when listed, 0 when it cannot be.
int CopyAdbFiles(Platform& platform, const CString& folder);

}  // namespace penwick
