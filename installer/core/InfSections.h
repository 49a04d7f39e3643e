// Section readers over theInfFile, which the caller has opened. Each one
// starts from the beginning of the file, so they may run in any order.
#pragma once

#include "DriverVersion.h"
#include "InfStrings.h"
#include "TargetBuild.h"

namespace penwick {

// The values of a package's qualifying [Version] lines, upper-cased, trimmed
// and joined in line order.
using VersionSignature = CString;

// 1 when a line that is `header` (case aside, trimmed, without its comment)
// was found; the file then stands just behind it. 0 at the end of the file.
int SeekSection(const CString& header);

// 1 with the signature and version of the [Version] section; -6 when there
// is none (empty signature, lowest version).
int ReadVersionSection(VersionSignature& signature, DriverVersionNumber& number);

// 1 with the [Manufacturer] values (by build), 0 when there is no section.
int ReadManufacturerSection(CStringArray& values, TargetBuild build);

// The header of the models section that a [Manufacturer] value names.
CString ModelsSectionHeader(const CString& value, TargetBuild build);

// Appends the hardware ids of the models section; 1 when it was found, 0
// (ids unchanged) when not.
int ReadModelsSection(const CString& value, CStringArray& hardwareIds, TargetBuild build);

}  // namespace penwick
