// Calibration file transfer of the SDIO chip's back-end: chunks appended
// to the calibration file (the previous one kept as a backup), and the
// calibration file or the camera test picture read back in chunks.
#include "NodeOpen.h"
#include "WifiBackends.h"
#include "WifiSettings.h"

#include <device/Path.h>
#include <device/Shell.h>
#include <device/Sync.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

constexpr char kCalibrationFile[] = "/persist/bdata.bin";
constexpr char kCameraPicture[] = "/data/ftcamera.jpg";

void Entry(const char* name) { printf("DIAG ATHEROS WIFI: %s\n", name); }

}  // namespace

FT_EXPORT int atheros_wifi_push_file(const char* /*word1*/, const char* /*word2*/, const char* data, int sequence,
                                     int length, char command) {
  Entry(__func__);
  if (command == 1) {
    device::Shell("chmod 644 /persist/bdata.bin");
    device::Shell("mv /persist/bdata.bin  /persist/bdata.old.bin");
    puts("backup file succss");
    return 0;
  }
  if (command == 2) {
    device::Shell("mv /persist/bdata.old.bin  /persist/bdata.bin");
    puts("restore file succss");
    return 0;
  }
  // A chunk that cannot be what it claims is refused before it is counted.
  if (length < 0 || (length > 0 && !data)) return -1;
  printf("before old data num(%d), data num(%d) \n", s_wifi_push_seq, sequence);
  if (sequence == s_wifi_push_seq) {
    puts("duplicate data ");
    return 0;
  }
  s_wifi_push_seq = static_cast<unsigned char>(sequence);
  printf("after old data num(%d), data num(%d)\n", s_wifi_push_seq, sequence);
  // Opened as "ab+" would, without waiting for a peer of a FIFO there.
  const int fd = OpenNoWait(kCalibrationFile, O_RDWR | O_APPEND | O_CREAT, 0666);
  if (fd < 0) {
    printf("open file error: %s\n", strerror(errno));
    return -1;
  }
  // What the write took counts only once it is on the storage and the file
  // is closed (no buffer takes it for written); else nothing of the chunk
  // is known to be in the file.
  const ssize_t taken = length > 0 ? write(fd, data, static_cast<size_t>(length)) : 0;
  const bool stored = device::Fsync(fd) == 0;
  const bool closed = close(fd) == 0;
  const int written = taken > 0 && stored && closed ? static_cast<int>(taken) : 0;
  printf("data length=%d, ret=%d:\n", length, written);
  return written;
}

FT_EXPORT int atheros_wifi_pull_file(const char* /*word1*/, const char* /*word2*/, char* buffer, int size,
                                     int selector, unsigned char* end) {
  Entry(__func__);
  const char* path = nullptr;
  const char* format = nullptr;
  if (selector == 1) {
    path = kCalibrationFile;
    format = "open file(%s) error: %s\n";
  } else if (selector == 2) {
    path = kCameraPicture;
    format = "open file(%s) error:%s\n";
  } else {
    return -1;
  }
  if (size < 0 || (size > 0 && !buffer) || !end) return -1;
  FILE* f = device::Fopen(path, "r+");
  if (!f) {
    printf(format, path, strerror(errno));
    return -1;
  }
  size_t count = 0;
  if (fseek(f, s_wifi_pull_offset, SEEK_SET) == 0 && size > 0) count = fread(buffer, 1, static_cast<size_t>(size), f);
  if (size > 0 && count < static_cast<size_t>(size)) {
    *end = 1;
    s_wifi_pull_offset = 0;
  } else {
    // A full read has not yet met the end of the file.
    *end = 0;
    s_wifi_pull_offset += static_cast<int>(count);
  }
  fclose(f);
  return static_cast<int>(count);
}
