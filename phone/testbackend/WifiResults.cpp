#include "WifiResults.h"

#include "BoundedLines.h"
#include "NodeOpen.h"

#include <device/Shell.h>

#include <fcntl.h>
#include <string.h>

extern "C" void wifi_grep_lines(char* out, FILE* stream, const char* pattern) {
  if (!out || !stream || !pattern) return;
  char line[128];
  size_t used = 0;
  BoundedLines lines(stream);
  while (lines.Next(line, sizeof line)) {
    if (!strstr(line, pattern)) continue;
    size_t n = strlen(line);
    if (used + n + 1 > static_cast<size_t>(kWifiResultCapacity)) continue;
    memcpy(out + used, line, n + 1);
    used += n;
  }
}

int WifiReadResult(const char* command, const char* resultFile, const char* pattern, const char* removal,
                   char* out) {
  device::Shell(command);
  // Neither the open nor a read may wait: the tool's output may be
  // anything, a FIFO too.
  FILE* f = FopenNoWait(resultFile, O_RDWR, "r+");
  if (!f) {
    puts("open file error");
    return -1;
  }
  wifi_grep_lines(out, f, pattern);
  fclose(f);
  device::Shell(removal);
  return 0;
}
