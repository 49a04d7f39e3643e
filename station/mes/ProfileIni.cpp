// Native private-profile reader: the rules of the Windows functions that
// "MES.ini" relies on. A path's backslashes count as folder separators, so
// the station's ".\\MES.ini" names the file in the current folder.
#include "PrivateProfile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace station {
namespace {

std::string NativePath(const char* path) {
  std::string p(path ? path : "");
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

// A '\r' is dropped only at the end, where a CRLF line read in binary mode leaves one.
std::string Trim(const std::string& s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

bool SameNoCase(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    // tolower is undefined for negative values, which bytes above 127 become where char is signed.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The value of section/key, or false when there is none.
bool FindValue(const char* section, const char* key, const char* path, std::string& value) {
  std::ifstream in(NativePath(path), std::ios::binary);
  if (!in) return false;
  std::string line;
  bool inSection = false;
  bool sectionSeen = false;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      // For "[A]" close is 2, so substr(1, 1) gives "A"; without a ']' the rest of the line is the
      // name.
      const std::string name = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      if (sectionSeen && inSection) return false;  // the first section of that name only
      inSection = SameNoCase(name, section);
      sectionSeen = sectionSeen || inSection;
      continue;
    }
    if (!inSection) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (!SameNoCase(Trim(line.substr(0, eq)), key)) continue;
    value = Trim(line.substr(eq + 1));
    // The length test keeps a lone quote from counting as its own partner; blanks inside the
    // quotes survive, as no trim follows.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
      value = value.substr(1, value.size() - 2);
    }
    return true;
  }
  return false;
}

}  // namespace

bool ProfileFileReadable(const char* path) {
  std::FILE* f = std::fopen(NativePath(path).c_str(), "r");
  if (!f) return false;
  std::fclose(f);
  return true;
}

DWORD PlatformReadProfileString(const char* section, const char* key, const char* defaultValue, char* out,
                                DWORD size, const char* path) {
  if (!out || size == 0) return 0;
  std::string value;
  // A key present with nothing after '=' counts as found and gives an empty text, not the default.
  if (!FindValue(section, key, path, value)) value = Trim(defaultValue ? defaultValue : "");
  // The zero-size return above keeps size - 1 from wrapping; with size 1024, a 2000-byte value is
  // cut to 1023 plus the NUL.
  const size_t n = std::min<size_t>(value.size(), size - 1);
  std::memcpy(out, value.data(), n);
  out[n] = '\0';
  return static_cast<DWORD>(n);
}

UINT PlatformReadProfileInt(const char* section, const char* key, int defaultValue, const char* path) {
  std::string value;
  if (!FindValue(section, key, path, value) || value.empty()) return static_cast<UINT>(defaultValue);
  // strtol stops at the first non-digit: "12ab" gives 12, "abc" gives 0 rather than the default.
  return static_cast<UINT>(std::strtol(value.c_str(), nullptr, 10));
}

}  // namespace station
