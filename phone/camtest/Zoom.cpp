// Digital zoom: single steps, and the smooth zoom, which steps all the way
// and waits for the driver's event after each step.
#include <camrecords/CameraRecords.h>
#include <device/Sleep.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <videodev/VideoDevice.h>

#include <algorithm>

#include "ConsoleState.h"
#include "Controls.h"
#include "DeviceRequest.h"
#include "Streams.h"

namespace {

// How long one zoom step may take before the smooth zoom gives up.
const int kZoomEventWaitMs = 2000;
const unsigned kSettleMicros = 200000;

long long NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Whether a dequeued event says the zoom step is done.
bool ZoomDone(const v4l2_event& e) {
  uint32_t w[2];
  memcpy(w, e.u.data, sizeof w);
  return w[0] == 1 && w[1] == 0;
}

// A dequeue that found no event: the driver answers a non-blocking
// descriptor with ENOENT; EAGAIN says the same.
bool NoEventPending(int error) { return error == ENOENT || error == EAGAIN; }

// Waits for the zoom event on the device descriptor, at most
// kZoomEventWaitMs; 0, or -1 after reporting the failure. A dequeue that
// fails for another reason than no event ends the wait at once.
int WaitForZoomEvent() {
  const long long deadline = NowMs() + kZoomEventWaitMs;
  for (;;) {
    v4l2_event e;
    memset(&e, 0, sizeof e);
    while (device_request_quiet(eventfd, VIDIOC_DQEVENT, &e) == 0) {
      if (ZoomDone(e)) return 0;
      memset(&e, 0, sizeof e);
    }
    if (!NoEventPending(errno)) {
      report_failure("VIDIOC_DQEVENT");
      return -1;
    }
    long long left = deadline - NowMs();
    pollfd p{eventfd, POLLPRI, 0};
    int ready = left > 0 ? vdev_poll(&p, 1, static_cast<int>(left)) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      if (ready == 0) errno = ETIME;
      report_failure("VIDIOC_DQEVENT");
      return -1;
    }
  }
}

int SetZoom(int zoom) {
  control_levels.zoom = zoom;
  return set_control(V4L2_CID_ZOOM_ABSOLUTE, zoom);
}

// Steps towards the end (+1 in, -1 out) until it is reached. Each step
// waits for its event and reads the crop back; a step of 0 or less would
// never arrive and stops at once.
int SmoothZoom(int direction) {
  const int step = zoom_range.step;
  const int end = direction > 0 ? zoom_range.maximum : zoom_range.minimum;
  int result = 0;
  while (direction > 0 ? control_levels.zoom < end : control_levels.zoom > end) {
    if (step <= 0) return -EINVAL;
    int next = direction > 0 ? std::min(control_levels.zoom + step, end) : std::max(control_levels.zoom - step, end);
    SetZoom(next);
    if (WaitForZoomEvent() != 0) return -1;
    result = device_request(stream_state.preview_fd, VIDIOC_G_CROP, &crop_record);
    if (result == 0) device::SleepMicros(kSettleMicros);
  }
  return result;
}

}  // namespace

int set_zoom(int value) {
  switch (value) {
    case 1:
      return SetZoom(std::min(control_levels.zoom + zoom_range.step, zoom_range.maximum));
    case 2:
      return SetZoom(std::max(control_levels.zoom - zoom_range.step, zoom_range.minimum));
    case 3:
      return SmoothZoom(+1);
    case 4:
      return SmoothZoom(-1);
    default:
      return -EINVAL;
  }
}

int read_current_zoom() {
  v4l2_control c{};
  c.id = V4L2_CID_ZOOM_ABSOLUTE;
  if (device_request_quiet(stream_state.preview_fd, VIDIOC_G_CTRL, &c) < 0) {
    printf("\nVIDIOC_G_CTRL error: %d\n", errno);
    return -1;
  }
  control_levels.zoom = c.value;
  return 0;
}
