// Brightness, contrast, EV and saturation, one step at a time, and the
// auto focus: the level moves (and is kept even when the control is not
// supported), the driver is asked whether it has the control, then the
// level is sent.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <camrecords/CameraRecords.h>

#include "Controls.h"
#include "DeviceRequest.h"
#include "Streams.h"

namespace {

struct StepControl {
  uint32_t id;
  int* level;
  int minimum;
  int maximum;
  const char* increase;  // "Increase ... to %d\n"
  const char* decrease;
  const char* at_max;    // printed with a line end
  const char* at_min;
  const char* not_supported;
  bool fraction;  // EV: the level over 6
};

StepControl Brightness() {
  return {V4L2_CID_BRIGHTNESS, &control_levels.brightness, 0, 6, "Increase BRIGHTNESS to %d\n",
          "Decrease BRIGHTNESS to %d\n", "Reached max BRIGHTNESS. ", "Reached min BRIGHTNESS. ",
          "V4L2_CID_BRIGHTNESS is not supported", false};
}
StepControl Contrast() {
  return {V4L2_CID_CONTRAST, &control_levels.contrast, 0, 10, "Increase CONTRAST to %d\n",
          "Decrease CONTRAST to %d\n", "Reached max CONTRAST. ", "Reached min CONTRAST. ",
          "V4L2_CID_contrast is not supported", false};
}
StepControl Ev() {
  return {V4L2_CID_EXPOSURE, &control_levels.ev, -11, 12, "Increase EV to %d\n",
          "Decrease EV to %d\n", "Reached max EV. ", "Reached min EV. ",
          "V4L2_CID_EXPOSURE is not supported", true};
}
StepControl Saturation() {
  return {V4L2_CID_SATURATION, &control_levels.saturation, 0, 10, "Increase saturation to %d\n",
          "Decrease saturation to %d\n", "Reached max saturation. ", "Reached min saturation. ",
          "V4L2_CID_saturation is not supported", false};
}

// 0 when the driver has the control and it is enabled; 1 after printing
// the not-supported message; any other failure ends the program.
int QueryControl(uint32_t id, const char* not_supported) {
  v4l2_queryctrl q;
  memset(&q, 0, sizeof q);
  q.id = id;
  if (device_request_quiet(stream_state.preview_fd, VIDIOC_QUERYCTRL, &q) < 0) {
    if (errno != EINVAL) {
      report_failure("VIDIOC_QUERYCTRL");
      exit(1);
    }
    printf("%s\n", not_supported);
    return 1;
  }
  if (q.flags & V4L2_CTRL_FLAG_DISABLED) {
    printf("%s\n", not_supported);
    return 1;
  }
  return 0;
}

// The level as an EV fraction: the level in the upper 16 bits, 6 below.
int32_t EvFraction(int level) {
  return static_cast<int32_t>((static_cast<uint32_t>(level) << 16) | 6u);
}

// Asks for the queried control, then sends the value to the sent one.
int QueryAndSend(uint32_t queried, uint32_t sent, int32_t value, const char* not_supported) {
  if (QueryControl(queried, not_supported) != 0) return 0;
  return set_control(sent, value) < 0 ? -1 : 0;
}

int Step(const StepControl& c, int direction) {
  int& level = *c.level;
  level += direction;
  if (direction > 0 && level > c.maximum) {
    level = c.maximum;
    printf("%s\n", c.at_max);
  } else if (direction < 0 && level < c.minimum) {
    level = c.minimum;
    printf("%s\n", c.at_min);
  } else {
    printf(direction > 0 ? c.increase : c.decrease, level);
  }
  return QueryAndSend(c.id, c.id, c.fraction ? EvFraction(level) : level, c.not_supported);
}

}  // namespace

int set_control_on(int fd, uint32_t id, int32_t value) {
  v4l2_control c{};
  c.id = id;
  c.value = value;
  return device_request(fd, VIDIOC_S_CTRL, &c);
}

int set_control(uint32_t id, int32_t value) { return set_control_on(stream_state.preview_fd, id, value); }

int brightness_up() { return Step(Brightness(), +1); }
int brightness_down() { return Step(Brightness(), -1); }
int contrast_up() { return Step(Contrast(), +1); }
int contrast_down() { return Step(Contrast(), -1); }
int ev_up() { return Step(Ev(), +1); }
int ev_down() { return Step(Ev(), -1); }
int saturation_up() { return Step(Saturation(), +1); }
int saturation_down() { return Step(Saturation(), -1); }

// Starts the focus and does not wait for it.
int start_auto_focus() {
  return QueryAndSend(V4L2_CID_FOCUS_AUTO, CAMERA_CID_AUTO_FOCUS, 2, "V4L2_CID_FOCUS_AUTO is not supported");
}
