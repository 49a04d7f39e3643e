#include "Formats.h"

#include <errno.h>
#include <string.h>

#include "ConsoleState.h"
#include "DeviceRequest.h"

void enum_formats(int fd) {
  camera_device.format_count = 0;
  for (int i = 0; i < CAMERA_MAX_FORMATS; ++i) {
    v4l2_fmtdesc& d = camera_device.formats[i];
    memset(&d, 0, sizeof d);
    d.index = static_cast<uint32_t>(i);
    d.type = console_settings.buffer_type;
    if (device_request_quiet(fd, VIDIOC_ENUM_FMT, &d) < 0) {
      if (errno != EINVAL) report_failure("VIDIOC_ENUM_FMT");  // EINVAL: the end of the list
      break;
    }
    camera_device.format_count = i + 1;
  }
}

// 0 means found, so callers compare with 0 instead of testing for truth.
int format_supported(uint32_t fourcc) {
  for (int i = 0; i < camera_device.format_count; ++i)
    if (camera_device.formats[i].pixelformat == fourcc) return 0;
  return -1;
}

int preview_formats_supported() {
  return format_supported(console_settings.preview_format) == 0 && format_supported(console_settings.video_format) == 0
             ? 0
             : -1;
}

int snapshot_formats_supported() {
  return format_supported(console_settings.main_format) == 0 &&
                 format_supported(console_settings.thumbnail_format) == 0
             ? 0
             : -1;
}
