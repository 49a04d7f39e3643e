// Reading controls back: the get-value menu and the automatic frame rate.
#include <stdio.h>

#include "Controls.h"
#include "DeviceRequest.h"
#include "Streams.h"

namespace {

int GetControl(uint32_t id, int32_t* value) {
  v4l2_control c{};
  c.id = id;
  int result = device_request(stream_state.preview_fd, VIDIOC_G_CTRL, &c);
  *value = c.value;
  return result;
}

}  // namespace

// A failed read prints the request's failure on standard error and no
// value, rather than a value the driver never gave.
int get_control_value(int value) {
  static const struct {
    const char* line;
    uint32_t id;
  } kChoices[] = {
      {"You chose WHITE_BALANCE_STATE", V4L2_CID_AUTO_WHITE_BALANCE},
      {"You chose WHITE_BALANCE_TEMPERATURE", V4L2_CID_WHITE_BALANCE_TEMPERATURE},
      {"You chose brightness value", V4L2_CID_BRIGHTNESS},
      {"You chose exposure value", V4L2_CID_EXPOSURE},
      {"You chose contrast value", V4L2_CID_CONTRAST},
      {"You chose saturation value", V4L2_CID_SATURATION},
      {"You chose sharpness value", V4L2_CID_SHARPNESS},
  };
  if (value < 1 || value > 7) return -1;
  printf("%s", kChoices[value - 1].line);
  int32_t current = 0;
  int result = GetControl(kChoices[value - 1].id, &current);
  if (result == 0) printf("The chosen control feature's value is %d\n", current);
  return result;
}

// Only in the automatic and the shutter-priority exposure modes.
int toggle_auto_frame_rate() {
  int32_t mode = 0, priority = 0;
  if (GetControl(V4L2_CID_EXPOSURE_AUTO, &mode) < 0) return -1;
  if (mode != V4L2_EXPOSURE_AUTO && mode != V4L2_EXPOSURE_SHUTTER_PRIORITY) return -1;
  if (GetControl(V4L2_CID_EXPOSURE_AUTO_PRIORITY, &priority) < 0) return -1;
  int32_t next = priority == 0 ? 1 : 0;
  printf("V4L2_CID_EXPOSURE_AUTO_PRIORITY changed to %d\n", next);
  return set_control(V4L2_CID_EXPOSURE_AUTO_PRIORITY, next);
}
