#include "AdbWinApiFile.h"

#include "TempFileOps.h"

#include <cstdio>
#include <cstring>

namespace station {

namespace {
char g_path[kTempPathCapacity];

bool BuildPath() {
  const TempFileOps& ops = CurrentTempFileOps();
  char temp[kTempPathCapacity];
  g_path[0] = 0;
  if (!ops.getEnv("TEMP", temp, sizeof temp)) return false;
  const int n = std::snprintf(g_path, sizeof g_path, "%s\\%s", temp, "AdbWinApi.dll");
  if (n < 0 || static_cast<unsigned>(n) >= sizeof g_path) {
    g_path[0] = 0;
    return false;
  }
  return true;
}
}  // namespace

int ExtractAdbWinApi(const unsigned char* data, uint32_t length) {
  if ((!data && length) || !BuildPath()) return -1;
  const TempFileOps& ops = CurrentTempFileOps();
  void* file = ops.openAlways(g_path);
  if (!file) return -1;
  // An older, longer file keeps no tail, and a package without the library
  // leaves an empty file that does not load.
  uint32_t written = 0;
  const bool ok = ops.write(file, data, length, &written) && written == length && ops.setEnd(file);
  ops.close(file);
  return ok ? 0 : -1;
}

int DeleteAdbWinApi() {
  if (!BuildPath()) return 0;
  return CurrentTempFileOps().remove(g_path);
}

const char* AdbWinApiPath() {
  BuildPath();
  return g_path;
}

}  // namespace station
