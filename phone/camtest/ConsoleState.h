// The console's process-wide records: the settings the command line and
// the actions set, and the camera device opened at start-up.
#pragma once

#include <camrecords/CameraRecords.h>
#include <linux/videodev2.h>
#include <stdint.h>

struct ConsoleSettings {
  uint32_t memory_type = V4L2_MEMORY_MMAP;
  uint32_t buffer_type = V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE;
  uint32_t preview_format = V4L2_PIX_FMT_NV21;
  int preview_layout = CAMERA_LAYOUT_420_TWO_PLANES;
  uint32_t video_format = V4L2_PIX_FMT_NV21;
  int video_layout = CAMERA_LAYOUT_420_TWO_PLANES;
  uint32_t main_format = V4L2_PIX_FMT_NV21;
  int main_layout = CAMERA_LAYOUT_420_TWO_PLANES;
  uint32_t thumbnail_format = V4L2_PIX_FMT_NV21;
  int thumbnail_layout = CAMERA_LAYOUT_420_TWO_PLANES;
  int main_buffer_count = 1;
  int thumbnail_buffer_count = 1;
  int resolution_chosen = 0;
};
extern ConsoleSettings console_settings;

#define CAMERA_MAX_FORMATS 32

struct CameraDevice {
  char path[64];  // "/dev/video%d"
  v4l2_capability capability;
  v4l2_fmtdesc formats[CAMERA_MAX_FORMATS];
  int format_count;
};
extern CameraDevice camera_device;

// Exported for the camera library: the camera device's descriptor, and a
// word the console itself never touches.
extern "C" int eventfd;
extern "C" int frame_thread;
