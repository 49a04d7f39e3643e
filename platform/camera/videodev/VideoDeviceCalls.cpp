// The phone build: the seam is the system calls themselves.
#include <videodev/VideoDevice.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

extern "C" {

// Hands each call to its system call with the arguments unchanged, so results and errno are the
// system's own.
int vdev_open(const char* path, int flags) { return open(path, flags); }
int vdev_close(int fd) { return close(fd); }
int vdev_ioctl(int fd, unsigned long request, void* arg) { return ioctl(fd, request, arg); }
// Failure is therefore MAP_FAILED, not null, and callers must compare with that.
void* vdev_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
  return mmap(addr, length, prot, flags, fd, offset);
}
int vdev_munmap(void* addr, size_t length) { return munmap(addr, length); }
int vdev_poll(struct pollfd* fds, nfds_t count, int timeout_ms) { return poll(fds, count, timeout_ms); }

}  // extern "C"
