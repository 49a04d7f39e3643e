// The version of a driver package, from the version part of its DriverVer
// line: up to four dot-separated numbers compared field by field, a missing
// field counting as 0. An INF without DriverVer has the lowest version.
#pragma once

#include "InfStrings.h"

#include <cstdint>

namespace penwick {

struct DriverVersionNumber {
  uint32_t field[4] = {0, 0, 0, 0};
};

// Reads "w.x.y.z" from the start of `text`. Each field is its leading
// decimal digits (saturating at 0xFFFFFFFF); reading ends at the first field
// that is not followed by '.', and a field without digits is 0 and ends it.
DriverVersionNumber ParseDriverVersion(const CString& text);

// <0, 0 or >0 as a is older than, the same as or newer than b.
int CompareDriverVersions(const DriverVersionNumber& a, const DriverVersionNumber& b);

inline bool operator==(const DriverVersionNumber& a, const DriverVersionNumber& b) {
  return CompareDriverVersions(a, b) == 0;
}
inline bool operator<(const DriverVersionNumber& a, const DriverVersionNumber& b) {
  return CompareDriverVersions(a, b) < 0;
}

// "w.x.y.z", for diagnostics and tests.
std::string ToString(const DriverVersionNumber& v);

}  // namespace penwick
