// Shareable memory for user-pointer buffers: a memory file per buffer,
// whose descriptor the driver receives.
#include <oemcamera/OemCamera.h>
#include <standin/OemCamera.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "CallLog.h"

namespace {
// do_mmap creates a memory file, sizes it, maps it shared and returns both address and descriptor;
// do_munmap needs both back, with the length. The counter holds the buffers mapped and not yet
// released.
std::atomic<int> g_live{0};
}

extern "C" {

void* do_mmap(uint32_t length, int* fd) {
  oemcamera::Record(__func__, std::to_string(length));
  if (!fd || length == 0 || oemcamera::MemoryFailsNow()) return nullptr;
  int memfd = memfd_create("oemcamera-buffer", MFD_CLOEXEC);
  if (memfd < 0) return nullptr;
  void* p = MAP_FAILED;
  // A new memory file is empty, and touching a mapped page beyond its end raises SIGBUS, so the
  // size is set first.
  if (ftruncate(memfd, length) == 0) p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, memfd, 0);
  if (p == MAP_FAILED) {
    close(memfd);
    return nullptr;
  }
  *fd = memfd;
  ++g_live;
  return p;
}

int do_munmap(int fd, void* addr, uint32_t length) {
  oemcamera::Record(__func__, std::to_string(length));
  if (!addr || munmap(addr, length) != 0) return -1;
  close(fd);
  --g_live;
  return 0;
}

}  // extern "C"

namespace standin {
int OemCameraBuffersLive() { return g_live; }
}  // namespace standin
