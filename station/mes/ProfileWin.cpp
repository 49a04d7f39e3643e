// Private-profile reading through the system.
#include "PrivateProfile.h"

#include <cstdio>

namespace station {

// Lets a caller tell an unreadable file from a missing key, since the reads below answer both with
// the default.
bool ProfileFileReadable(const char* path) {
  std::FILE* f = std::fopen(path, "r");
  if (!f) return false;
  std::fclose(f);
  return true;
}

DWORD PlatformReadProfileString(const char* section, const char* key, const char* defaultValue, char* out,
                                DWORD size, const char* path) {
  // Windows looks for a bare file name in its own directory, so `path` needs a folder part such as
  // ".\\".
  return GetPrivateProfileStringA(section, key, defaultValue, out, size, path);
}

UINT PlatformReadProfileInt(const char* section, const char* key, int defaultValue, const char* path) {
  return GetPrivateProfileIntA(section, key, defaultValue, path);
}

}  // namespace station
