// The camera console's road to the camera's V4L2 nodes ("/dev/video%d"):
// open, close, requests, buffer mappings and the wait for events. On the
// phone these are the system calls; on this machine, which has no video
// device, a fake camera driver answers them (platform/camera/fakedriver).
#pragma once

#include <poll.h>
#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

int vdev_open(const char* path, int flags);
int vdev_close(int fd);
int vdev_ioctl(int fd, unsigned long request, void* arg);
void* vdev_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset);
int vdev_munmap(void* addr, size_t length);
int vdev_poll(struct pollfd* fds, nfds_t count, int timeout_ms);

// The request's name ("VIDIOC_S_CTRL"), or "ioctl 0x..." for one that is
// not a V4L2 request the console uses; for messages and logs.
const char* vdev_request_name(unsigned long request);

#ifdef __cplusplus
}
#endif
