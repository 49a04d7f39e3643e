// Device requests. Natively refused unless a test says otherwise: a
// request such as setting the clock would change this machine.
#include <device/Ioctl.h>

#include <errno.h>
#include <stdio.h>
#include <sys/ioctl.h>

#ifndef QN_PHONE_BUILD
#include <mutex>
#endif

namespace device {

#ifdef QN_PHONE_BUILD

int Ioctl(int fd, unsigned long request, void* arg) { return ioctl(fd, request, arg); }

#else

namespace {
std::mutex g_mu;
IoctlHandler g_handler;
}  // namespace

int PassThroughIoctl(int fd, unsigned long request, void* arg) { return ioctl(fd, request, arg); }

void SetIoctlHandler(IoctlHandler handler) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_handler = std::move(handler);
}

int Ioctl(int fd, unsigned long request, void* arg) {
  IoctlHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    handler = g_handler;
  }
  if (handler) return handler(fd, request, arg);
  fprintf(stderr, "device ioctl refused: fd %d request 0x%lx\n", fd, request);
  errno = ENOTTY;
  return -1;
}

#endif

}  // namespace device
