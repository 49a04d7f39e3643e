/*
 * Passes requests on to vdev_ioctl; the reporting variant names a failed one on standard error.
 */
#include "DeviceRequest.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <videodev/VideoDevice.h>

int device_request_quiet(int fd, unsigned long request, void* arg) { return vdev_ioctl(fd, request, arg); }

int device_request(int fd, unsigned long request, void* arg) {
  int result = vdev_ioctl(fd, request, arg);
  if (result < 0) report_failure(vdev_request_name(request));
  return result;
}

void report_failure(const char* what) {
  // Saved first, since the flush and the print may themselves change errno.
  int error = errno;
  fflush(stdout);
  fprintf(stderr, "%s: %s\n", what, strerror(error));
  errno = error;
}
