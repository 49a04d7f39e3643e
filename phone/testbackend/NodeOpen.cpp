#include "NodeOpen.h"

#include <device/Path.h>

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

int OpenNoWait(const char* fixedPath, int flags, mode_t mode) {
  return device::Open(fixedPath, flags | O_NONBLOCK, mode);
}

FILE* FopenNoWait(const char* fixedPath, int flags, const char* mode) {
  const int fd = OpenNoWait(fixedPath, flags);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, mode);
  if (!f) {
    const int err = errno;
    close(fd);
    errno = err;
  }
  return f;
}

int OpenDeviceNoWait(const char* fixedPath, int flags) {
  const int fd = OpenNoWait(fixedPath, flags);
  if (fd < 0) return fd;
  const int status = fcntl(fd, F_GETFL);
  if (status >= 0) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}
