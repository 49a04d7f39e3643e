// Memory card: presence and size from the partition table, and a write
// test on the mounted card.
#include "BackendLog.h"
#include "BoundedLines.h"
#include "Export.h"
#include "NodeOpen.h"

#include <device/Path.h>
#include <device/Shell.h>
#include <device/Sync.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

constexpr char kPartitions[] = "/proc/partitions";
constexpr char kCard[] = "mmcblk1";
constexpr int kLineMax = 512;  // 511 characters and the terminator
constexpr int kStatusOut = 512;

// The table is only read: it is opened for reading alone.
FILE* OpenPartitions() {
  FILE* f = FopenNoWait(kPartitions, O_RDONLY, "r");
  if (!f) {
    int err = errno;
    puts("open file partitions error!");
    FtLogError("##############33open file partitions error!\n (%d)", err);
  }
  return f;
}

// The size of a card line, or nullptr for any other line. A card line
// names the card and has the four fields of a partition (major, minor,
// size in blocks, name). Splits the line in place.
const char* CardLineSize(char* line) {
  if (!strstr(line, kCard)) return nullptr;
  char* save = nullptr;
  char* at = line;
  const char* fields[4] = {};
  for (auto& field : fields) {
    field = strtok_r(at, " \t\r\n", &save);
    at = nullptr;
    if (!field) return nullptr;
  }
  return fields[2];
}

}  // namespace

FT_EXPORT int ft_cit_sd_get_status(char* out) {
  FILE* f = OpenPartitions();
  if (!f) return -1;
  char line[kLineMax];
  int number = 0;
  BoundedLines lines(f);
  while (lines.Next(line, sizeof line)) {
    ++number;
    const char* size = CardLineSize(line);
    if (!size) continue;
    FtLogError("#############3open file OK!\n (%d)", number);
    puts("Card exist!");
    FtLogError("###############Card exist!\n");
    printf("capacity: %s", size);
    snprintf(out, kStatusOut, "%s\n", size);
    fclose(f);
    return 0;
  }
  FtLogError("###############NO Card!\n");
  puts("NO Card!");
  fclose(f);
  return -1;
}

FT_EXPORT int ft_cit_mmc_detect(void) {
  FILE* f = OpenPartitions();
  if (!f) return -1;
  char line[kLineMax];
  int number = 0;
  int result = 0;
  BoundedLines lines(f);
  while (lines.Next(line, sizeof line)) {
    ++number;
    result = -1;
    if (CardLineSize(line)) {
      FtLogError("#############3open file OK!\n (%d)", number);
      result = 1;
      break;
    }
  }
  fclose(f);
  return result;
}

FT_EXPORT int ft_cit_mmc_test(void) {
  static const char kTestFile[] = "/external1/test.txt";
  device::Shell("mount -t vfat /dev/block/vold/179:33 /mnt/external1");
  int fd = device::Open(kTestFile, O_RDWR | O_CREAT, 0644);
  if (fd < 0) {
    printf("open or create /external1/test.txt failed,error:%d\n", fd);
    return -1;
  }
  printf("write string :%s\n", kTestFile);
  const size_t len = strlen(kTestFile);
  // The text is written once it is on the card: a card that takes it into
  // the cache but fails to write it back, or to close the file, fails as a
  // short write does.
  const bool stored = write(fd, kTestFile, len) == static_cast<ssize_t>(len) && device::Fsync(fd) == 0;
  const bool closed = close(fd) == 0;
  if (!stored || !closed) {
    puts("len!=strlen(buf)...");
    return -1;
  }
  printf("write /external1/test.txt successfully,:%d\n", fd);
  puts("ft_cit_mmc_test successfully!");
  return 0;
}
