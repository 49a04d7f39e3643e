#include "NodeIo.h"

#include "BackendLog.h"
#include "NodeOpen.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {
// Callers' buffers must hold at least this many bytes, since ft_read_node is given no size to
// check.
constexpr int kReadMax = 128;
}

extern "C" int ft_read_node(const char* path, char* buffer) {
  int fd = OpenNoWait(path, O_RDONLY);
  if (fd < 0) {
    int err = errno;
    printf("%s, open to read faild! Errno = %d\n", path, err);
    return -1;
  }
  errno = 0;
  ssize_t n = read(fd, buffer, kReadMax);
  int err = errno;
  int result = static_cast<int>(n);
  if (n <= 0) {
    printf("%s, read failed! Errno = %d\n", path, err);
    result = -1;
  }
  close(fd);
  return result;
}

extern "C" int ft_write_node(const char* path, const char* text) {
  // Nodes are never created or truncated: a missing node is a failure.
  int fd = OpenNoWait(path, O_WRONLY);
  if (fd < 0) {
    int err = errno;
    printf("%s, open to write failed! Errno = %d\n", path, err);
    return -1;
  }
  const int result = WriteNodeText(fd, path, text);
  close(fd);
  return result;
}

int WriteNodeText(int fd, const char* path, const char* text) {
  printf("ft write: %s\n", text);
  size_t len = strlen(text);
  ssize_t n = write(fd, text, len);
  if (n != static_cast<ssize_t>(len)) {
    int err = errno;
    printf("%s, write failed! Errno = %d\n", path, err);
    printf("write %d byte\n", static_cast<int>(n));
    return -1;
  }
  return 0;
}

extern "C" int ft_write_node_int(const char* path, int value) {
  int fd = OpenNoWait(path, O_WRONLY);
  if (fd < 0) {
    int err = errno;
    printf("%s, open to write failed! Errno = %d\n", path, err);
    FtLogDebug("%s, open to write failed! Errno = %d\n", path, err);
    return -1;
  }
  char text[32];
  snprintf(text, sizeof text, "%d", value);
  printf("ft write: %s\n", text);
  size_t len = strlen(text);
  ssize_t n = write(fd, text, len);
  if (n != static_cast<ssize_t>(len)) {
    int err = errno;
    printf("%s, write failed! Errno = %d\n", path, err);
    FtLogDebug("%s, write failed! Errno = %d\n", path, err);
    close(fd);
    return -1;
  }
  close(fd);
  return 0;
}
