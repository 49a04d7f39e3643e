#include "Console.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <videodev/VideoDevice.h>

#include <camrecords/CameraRecords.h>

#include "CameraLibrary.h"
#include "ConsoleState.h"
#include "DeviceRequest.h"
#include "Formats.h"
#include "MenuLoop.h"

namespace {

const char kCameraLibrary[] = "liboemcamera.so";

void PrintUsage(const char* program) {
  printf("usage: %s [-m] [-u] [-o] [-f]\n", program);
  printf("-f:   YV12 Image Format \n");
  printf("-m:   V4L2_MEMORY_MMAP.      \n");
  printf("-o:   use overlay fb display driver\n");
  printf("-s:   V4L2_BUF_TYPE_VIDEO_CAPTURE (1-plane)\n");
  printf("-u:   V4L2_MEMORY_USERPTR\n");
}

// False when the usage was printed and the console is to end.
bool ReadOptions(int argc, char** argv) {
  int option;
  while ((option = getopt(argc, argv, "mouhsf")) != -1) {
    switch (option) {
      case 'm':
        console_settings.memory_type = V4L2_MEMORY_MMAP;
        break;
      case 'u':
        console_settings.memory_type = V4L2_MEMORY_USERPTR;
        break;
      case 's':
        console_settings.buffer_type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        break;
      case 'f':
        console_settings.preview_format = V4L2_PIX_FMT_YUV420M;
        console_settings.preview_layout = CAMERA_LAYOUT_420_THREE_PLANES;
        printf(" YV12 format selected ");
        break;
      case 'o':  // the overlay display driver is always used
        break;
      default:
        PrintUsage(argv[0]);
        return false;
    }
  }
  return true;
}

v4l2_event_subscription CameraEvent() {
  v4l2_event_subscription s;
  memset(&s, 0, sizeof s);
  s.type = CAMERA_EVENT;
  return s;
}

// Unsubscribes, closes the device and unloads the library; the status.
int CloseDevice(int status) {
  v4l2_event_subscription s = CameraEvent();
  // Needs the descriptor still open, hence before the close. Its result is dropped so that the
  // caller's status is the one returned.
  device_request(eventfd, VIDIOC_UNSUBSCRIBE_EVENT, &s);
  vdev_close(eventfd);
  unload_camera_library();
  return status;
}

}  // namespace

int lumetta_main(int argc, char** argv) {
  if (!ReadOptions(argc, argv)) return 0;
  if (load_camera_library(kCameraLibrary) != 0) return -1;

  printf("Please select camera(0-back, 1-front):");
  // The prompt has no line end, so without the flush it could stay in the buffer while getchar
  // waits.
  fflush(stdout);
  int camera = getchar();
  if (camera != '0' && camera != '1') {
    printf("Only camera 0 and camera 1 are supported!");
    unload_camera_library();
    return -1;
  }
  // The digit's character becomes its number: '1' - '0' is 1, giving /dev/video1.
  snprintf(camera_device.path, sizeof camera_device.path, "/dev/video%d", camera - '0');
  eventfd = vdev_open(camera_device.path, O_RDWR | O_NONBLOCK);
  if (eventfd < 0) {
    unload_camera_library();
    return -1;
  }
  v4l2_event_subscription subscription = CameraEvent();
  int result = device_request(eventfd, VIDIOC_SUBSCRIBE_EVENT, &subscription);
  // CloseDevice does not fit here, as it would unsubscribe an event that was never subscribed.
  if (result < 0) {
    vdev_close(eventfd);
    unload_camera_library();
    return result;
  }
  result = device_request(eventfd, VIDIOC_QUERYCAP, &camera_device.capability);
  if (result < 0) return CloseDevice(result);
  if (!(camera_device.capability.capabilities & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING)))
    return CloseDevice(0);
  enum_formats(eventfd);

  run_streaming_cycles();
  return CloseDevice(0);
}
