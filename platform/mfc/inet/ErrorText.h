// The text of a CInternetException, shared by both back ends.
#pragma once

#include "WinTypes.h"

#include <string>

namespace inet {

// `platform` (its closing stop and line end dropped when a detail follows), then
// ": " and `detail`, into `text`: cut to max - 1 characters and NUL-ended.
// Without a platform text (null) the detail stands alone, and without
// either "Internet error <code>". False when it came to that.
BOOL WriteErrorText(const char* platform, DWORD code, const std::string& detail, char* text, UINT max);

}  // namespace inet
