// Ranges after each preview start: the zoom range from the driver, the
// sharpness range of our own, and the crop capability.
#include <string.h>

#include "ConsoleState.h"
#include "Controls.h"
#include "DeviceRequest.h"
#include "Streams.h"

int init_control_ranges() {
  memset(&zoom_range, 0, sizeof zoom_range);
  zoom_range.id = V4L2_CID_ZOOM_ABSOLUTE;
  int result = device_request(stream_state.preview_fd, VIDIOC_QUERYCTRL, &zoom_range);
  if (result < 0) {
    // Only the id is kept: the zoom steps work with a range of 0.
    memset(&zoom_range, 0, sizeof zoom_range);
    zoom_range.id = V4L2_CID_ZOOM_ABSOLUTE;
    return result;
  }
  memset(&sharpness_range, 0, sizeof sharpness_range);
  sharpness_range.minimum = 0;
  sharpness_range.maximum = 30;
  sharpness_range.step = 5;
  sharpness_range.default_value = 10;
  memset(&cropcap_record, 0, sizeof cropcap_record);
  cropcap_record.type = console_settings.buffer_type;
  return device_request(stream_state.preview_fd, VIDIOC_CROPCAP, &cropcap_record);
}
