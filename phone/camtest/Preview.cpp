// The preview: a preview and a video stream on the camera's node, their
// buffers handed to the camera library's display threads.
#include <errno.h>
#include <fcntl.h>
#include <oemcamera/OemCamera.h>
#include <string.h>
#include <videodev/VideoDevice.h>

#include <initializer_list>

#include "ConsoleState.h"
#include "Controls.h"
#include "DeviceRequest.h"
#include "Formats.h"
#include "Streams.h"

namespace {

// The two buffer memory kinds that stream_on and stream_off accept; with another value both give
// -EINVAL before sending a request.
bool MemoryKnown() {
  return console_settings.memory_type == V4L2_MEMORY_MMAP || console_settings.memory_type == V4L2_MEMORY_USERPTR;
}

// Reads the descriptors and buffer arrays out of stream_state, so it runs only after both streams
// are open and prepared. The record itself lives in stream_state and so outlasts start_preview,
// which hands its address to the v4l2 display thread.
void FillDisplayParams() {
  StreamState& s = stream_state;
  DisplayThreadParams& p = s.display_params;
  memset(&p, 0, sizeof p);
  p.preview_fd = s.preview_fd;
  p.preview_count = PREVIEW_BUFFER_COUNT;
  p.video_count = VIDEO_BUFFER_COUNT;
  p.preview_buffers = camera_address(s.preview_buffers);
  p.video_fd = s.video_fd;
  p.video_buffers = camera_address(s.video_buffers);
  p.crop = camera_address(&crop_record);
  p.preview_layout = console_settings.preview_layout;
}

// Everything start_preview set up, undone; -1 for the failed start, or the
// failed request's result.
int Abandon(int result) {
  stop_preview();
  return result < 0 ? result : -1;
}

}  // namespace

// Opens the camera's node anew at each call, so every stream has a descriptor of its own. With
// O_NONBLOCK a dequeue that finds no filled buffer fails at once with EAGAIN instead of waiting.
int open_stream() { return vdev_open(camera_device.path, O_RDWR | O_NONBLOCK); }

int set_stream_parm(int fd, int extended_mode) {
  v4l2_streamparm parm;
  memset(&parm, 0, sizeof parm);
  parm.type = console_settings.buffer_type;
  parm.parm.capture.extendedmode = static_cast<uint32_t>(extended_mode);
  return device_request(fd, VIDIOC_S_PARM, &parm);
}

// Brings one stream from open to ready for queueing. The order matters: the driver sizes buffers
// from the format, so VIDIOC_S_FMT comes before the buffer request. The dimension and format
// records are shared by all streams and refilled here, so one stream is prepared completely before
// the next.
int prepare_stream_buffers(int fd, int kind, BufferEntry* array, int count) {
  set_stream_format(kind);
  // set_stream_format returns nothing; a null record is the sign that its allocation failed.
  if (!stream_state.dimension) return -ENOMEM;
  camera_command(fd, CAMERA_COMMAND_DIMENSION, sizeof(DimensionRecord), stream_state.dimension);
  int result = device_request(fd, VIDIOC_S_FMT, &stream_state.format);
  if (result < 0) return result;
  return request_buffers(fd, console_settings.memory_type, array, count, kind);
}

int queue_buffer(int fd, BufferEntry* entry) { return device_request(fd, VIDIOC_QBUF, &entry->buffer); }

int switch_stream(int fd, bool on) {
  // VIDIOC_STREAMON and VIDIOC_STREAMOFF take a pointer to an int holding the buffer type, hence
  // the local copy.
  int type = static_cast<int>(console_settings.buffer_type);
  return device_request(fd, on ? VIDIOC_STREAMON : VIDIOC_STREAMOFF, &type);
}

// A failure on the way releases the display thread already started, the
// buffers and the descriptors, and gives the failure.
int start_preview() {
  StreamState& s = stream_state;
  if (preview_formats_supported() != 0) return -1;
  s.preview_fd = open_stream();
  if (s.preview_fd < 0) return -1;
  // Each flag is set only once its step has succeeded. Abandon depends on this: stop_preview reads
  // the flags and undoes just the steps that were reached.
  s.preview_open = true;
  s.video_fd = open_stream();
  if (s.video_fd < 0) return Abandon(-1);
  s.video_open = true;

  int result = set_stream_parm(s.preview_fd, kExtendedPreview);
  if (result < 0) return Abandon(result);
  set_control_on(s.preview_fd, CAMERA_CID_STREAM_MODE, CAMERA_STREAM_PREVIEW);
  result = set_stream_parm(s.video_fd, kExtendedVideo);
  if (result < 0) return Abandon(result);
  set_control_on(s.video_fd, CAMERA_CID_STREAM_MODE, CAMERA_STREAM_VIDEO);

  result = prepare_stream_buffers(s.preview_fd, kStreamPreview, s.preview_buffers, PREVIEW_BUFFER_COUNT);
  if (result != 0) return Abandon(result);
  s.preview_buffers_held = true;
  result = prepare_stream_buffers(s.video_fd, kStreamVideo, s.video_buffers, VIDEO_BUFFER_COUNT);
  if (result != 0) return Abandon(result);
  s.video_buffers_held = true;

  // Takes over the width that set_stream_format rounded up to a multiple of 32. Rounding it again
  // changes nothing, so later starts keep the same size.
  input_display.width = s.dimension->display_width;
  input_display.height = s.dimension->display_height;
  // Cleared before the launch, because the display parameters carry this record's address.
  memset(&crop_record, 0, sizeof crop_record);
  crop_record.type = console_settings.buffer_type;

  FillDisplayParams();
  use_overlay_fb_display_driver();
  if (launch_camframe_fb_thread() != 0) return Abandon(-1);
  s.fb_thread = true;
  if (launch_camframe_v4l2_thread(&s.display_params) != 0) return Abandon(-1);
  s.v4l2_thread = true;
  return 0;
}

// Needs a successful start_preview, which requests the buffers queued here. Only the preview
// descriptor is switched on, and only after both streams have their buffers queued.
int stream_on() {
  StreamState& s = stream_state;
  if (!MemoryKnown()) return -EINVAL;
  if (console_settings.memory_type == V4L2_MEMORY_MMAP &&
      console_settings.buffer_type == V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE) {
    for (BufferEntry* array : {s.preview_buffers, s.video_buffers}) {
      const uint32_t* sizes = array == s.preview_buffers ? s.preview_plane_sizes : s.video_plane_sizes;
      for (int i = 0; i < PREVIEW_BUFFER_COUNT; ++i)
        for (uint32_t p = 0; p < array[i].buffer.length && p < CAMERA_MAX_PLANES; ++p)
          array[i].buffer.m.planes[p].bytesused = sizes[p];
    }
  }
  for (int i = 0; i < QUEUED_PREVIEW_BUFFERS; ++i) {
    int result = queue_buffer(s.preview_fd, &s.preview_buffers[i]);
    if (result < 0) return result;
  }
  for (int i = 0; i < QUEUED_PREVIEW_BUFFERS; ++i) {
    int result = queue_buffer(s.video_fd, &s.video_buffers[i]);
    if (result < 0) return result;
  }
  return switch_stream(s.preview_fd, true);
}

// Stops the one stream that stream_on started. Buffers, threads and descriptors stay as they are
// until stop_preview.
int stream_off() {
  if (!MemoryKnown()) return -EINVAL;
  return switch_stream(stream_state.preview_fd, false);
}

// The display threads stop before any buffer they use is released.
int stop_preview() {
  StreamState& s = stream_state;
  // Every step is guarded by its flag, which is then cleared, so this serves a half-finished start
  // as well and a second call does nothing. Buffers go before the descriptors, since releasing
  // them needs the descriptor still open.
  if (s.v4l2_thread) release_camframe_v4l2_thread();
  s.v4l2_thread = false;
  if (s.fb_thread) release_camframe_fb_thread();
  s.fb_thread = false;
  if (s.preview_buffers_held)
    release_buffers(s.preview_fd, console_settings.memory_type, s.preview_buffers, PREVIEW_BUFFER_COUNT);
  s.preview_buffers_held = false;
  if (s.video_buffers_held)
    release_buffers(s.video_fd, console_settings.memory_type, s.video_buffers, VIDEO_BUFFER_COUNT);
  s.video_buffers_held = false;
  if (s.video_open && s.video_fd > 0) vdev_close(s.video_fd);
  s.video_open = false;
  if (s.preview_open && s.preview_fd > 0) vdev_close(s.preview_fd);
  s.preview_open = false;
  return 0;
}
