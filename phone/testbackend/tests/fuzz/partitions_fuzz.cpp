// The memory-card steps over any partition table: the status and the
// presence test agree; a status found is one field of the table with its
// line end, terminated within the caller's 512 bytes; no card leaves the
// caller's buffer as it was; only an empty table has no line at all.
#include <device/Path.h>
#include <standin/LogRecorder.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

extern "C" {
int ft_cit_sd_get_status(char* out);
int ft_cit_mmc_detect(void);
}

namespace {

std::string g_root;

std::string Table() { return g_root + "/proc/partitions"; }

void RemoveRoot() {
  unlink(Table().c_str());
  rmdir((g_root + "/proc").c_str());
  rmdir(g_root.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/qn-fuzz-partitions-XXXXXX";
  if (!mkdtemp(dir)) abort();
  g_root = dir;
  if (mkdir((g_root + "/proc").c_str(), 0700) != 0) abort();
  atexit(RemoveRoot);
  device::SetRoot(g_root.c_str());
  standin::StartLogRecording();
  // The steps' own lines are of no interest here.
  if (!freopen("/dev/null", "w", stdout)) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fopen(Table().c_str(), "wb");
  if (!f) abort();
  if (size > 0 && fwrite(data, 1, size, f) != size) abort();
  fclose(f);

  char out[512];
  memset(out, 0x55, sizeof out);
  const int status = ft_cit_sd_get_status(out);
  const int detect = ft_cit_mmc_detect();
  standin::TakeLogLines();

  if ((detect == 0) != (size == 0)) abort();
  if (status == -1) {
    if (detect == 1) abort();
    for (char c : out) {
      if (c != 0x55) abort();
    }
    return 0;
  }
  if (status != 0 || detect != 1) abort();
  const void* end = memchr(out, '\0', sizeof out);
  if (!end) abort();
  const size_t len = static_cast<size_t>(static_cast<const char*>(end) - out);
  if (len < 2 || out[len - 1] != '\n') abort();
  const std::string field(out, len - 1);
  if (field.find_first_of(" \t\r\n") != std::string::npos) abort();
  if (!memmem(data, size, field.data(), field.size())) abort();
  return 0;
}
