#include "DriverVersion.h"

namespace penwick {

DriverVersionNumber ParseDriverVersion(const CString& text) {
  DriverVersionNumber v;
  size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t used = ReadDecimalU32(text, pos, v.field[i]);
    if (used == 0) break;
    pos += used;
    if (pos >= text.size() || text[pos] != L'.') break;
    ++pos;
  }
  return v;
}

int CompareDriverVersions(const DriverVersionNumber& a, const DriverVersionNumber& b) {
  for (int i = 0; i < 4; ++i) {
    // The first differing field decides, compared as a number, so 1.10 is newer than 1.9.
    if (a.field[i] != b.field[i]) return a.field[i] < b.field[i] ? -1 : 1;
  }
  return 0;
}

std::string ToString(const DriverVersionNumber& v) {
  return std::to_string(v.field[0]) + "." + std::to_string(v.field[1]) + "." + std::to_string(v.field[2]) + "." +
         std::to_string(v.field[3]);
}

}  // namespace penwick
