// The four snapshots. A failed queue, snapshot command or stream-on skips
// the capture (the failed request is on standard error) and no "stored"
// line is printed; the preview starts again all the same. A YUV capture the
// library reports as failed fails the action, and the console ends.
#include <oemcamera/OemCamera.h>
#include <stdio.h>
#include <string.h>
#include <videodev/VideoDevice.h>

#include "ConsoleState.h"
#include "Controls.h"
#include "DeviceRequest.h"
#include "Formats.h"
#include "Snapshots.h"
#include "Streams.h"

// One set for all snapshot kinds: the YUV and the inline snapshot both use the thumbnail
// descriptor and buffers, so only one snapshot can be under way at a time.
SnapshotStreams snapshot_streams;

namespace {

// Tested before any access to m.planes: for single-plane buffers the same union holds an offset or
// an address, not a pointer to planes.
bool Multiplanar() { return console_settings.buffer_type == V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE; }

// Bytes used of the two planes of a 4:2:0 or 4:2:2 frame.
void SetFrameBytes(BufferEntry& e, uint32_t luma, int layout) {
  if (!Multiplanar()) return;
  e.buffer.m.planes[0].bytesused = luma;
  e.buffer.m.planes[1].bytesused = chroma_as_large_as_luma(layout) ? luma : luma / 2;
}

// Stops the preview: 0, or -1.
int LeavePreview() {
  // Streaming stops first, because stop_preview closes the descriptor that stream_off needs.
  if (stream_off() != 0) return -1;
  return stop_preview() < 0 ? -1 : 0;
}

// Starts the preview again: 0, or -1.
int BackToPreview() {
  // start_preview requests the buffers that stream_on then queues, so the order is fixed.
  if (start_preview() < 0) return -1;
  return stream_on() != 0 ? -1 : 0;
}

// Takes the descriptor by reference and leaves -1 in it, so closing the same stream again does
// nothing.
void CloseStream(int& fd) {
  if (fd > 0) vdev_close(fd);
  fd = -1;
}

// The raw and the inline snapshot's one stream: opened with its extended
// and stream modes; -1 when any of it fails.
int OpenCaptureStream(int* fd, int extended_mode, int stream_mode) {
  *fd = open_stream();
  if (*fd < 0) return -1;
  if (set_stream_parm(*fd, extended_mode) < 0) return -1;
  return set_control_on(*fd, CAMERA_CID_STREAM_MODE, stream_mode) < 0 ? -1 : 0;
}

// Queues entry 0 and switches streaming on, then captures and stops the
// stream; the capture is skipped when the queue or the stream-on fails.
template <typename Capture>
bool QueueAndCapture(int fd, BufferEntry* entry, Capture capture) {
  // The stream-on is sent only when the buffer was queued. On false the stream was never started,
  // so no stream-off is sent; the callers release the buffer and close the descriptor in either
  // case.
  if (queue_buffer(fd, entry) < 0 || switch_stream(fd, true) < 0) return false;
  capture();
  switch_stream(fd, false);
  return true;
}

}  // namespace

// Opens and prepares the main image and thumbnail streams, then describes them in the request. The
// request is written only after every step has succeeded; on a failure it keeps what the caller
// put there.
extern "C" int snapshot_init(SnapshotRequest* request) {
  SnapshotStreams& s = snapshot_streams;
  const ConsoleSettings& c = console_settings;
  if (snapshot_formats_supported() != 0) return -1;
  s.main_fd = open_stream();
  if (s.main_fd < 0) return -1;
  s.thumbnail_fd = open_stream();
  if (s.thumbnail_fd < 0) {
    vdev_close(s.main_fd);
    return -1;
  }
  int result = set_stream_parm(s.thumbnail_fd, kExtendedThumbnail);
  // Each step runs only while the result is still 0, so the first failure is the one returned.
  if (result == 0) result = set_stream_parm(s.main_fd, kExtendedMainImage);
  if (result == 0) result = set_control_on(s.main_fd, CAMERA_CID_STREAM_MODE, CAMERA_STREAM_MAIN_IMAGE);
  if (result == 0)
    result = prepare_stream_buffers(s.thumbnail_fd, kStreamThumbnail, s.thumbnail_buffers, c.thumbnail_buffer_count);
  if (result == 0) result = prepare_stream_buffers(s.main_fd, kStreamMainImage, s.main_buffers, c.main_buffer_count);
  if (result != 0) return result;
  memset(request, 0, sizeof *request);
  request->main_fd = s.main_fd;
  request->thumbnail_fd = s.thumbnail_fd;
  // set_hdr_mode sets both counts to 2, 1 or 3, and 3 fills the arrays of SNAPSHOT_MAX_BUFFERS
  // entries completely. A larger count would need larger arrays.
  request->main_count = static_cast<uint32_t>(c.main_buffer_count);
  request->thumbnail_count = static_cast<uint32_t>(c.thumbnail_buffer_count);
  request->main_buffers = camera_address(s.main_buffers);
  request->thumbnail_buffers = camera_address(s.thumbnail_buffers);
  request->one = 1;
  return 0;
}

// Reads the buffer counts from the settings again, so they must not change between snapshot_init
// and this call. The buffers are released while their descriptors are still open.
int close_snapshot_streams() {
  SnapshotStreams& s = snapshot_streams;
  const ConsoleSettings& c = console_settings;
  release_buffers(s.thumbnail_fd, c.memory_type, s.thumbnail_buffers, c.thumbnail_buffer_count);
  release_buffers(s.main_fd, c.memory_type, s.main_buffers, c.main_buffer_count);
  CloseStream(s.thumbnail_fd);
  CloseStream(s.main_fd);
  return 0;
}

int take_yuv_snapshot(bool* skipped) {
  SnapshotStreams& s = snapshot_streams;
  const ConsoleSettings& c = console_settings;
  *skipped = false;
  SnapshotRequest request;
  memset(&request, 0, sizeof request);
  int result = snapshot_init(&request);
  if (result != 0) return result;
  const DimensionRecord& d = *stream_state.dimension;

  bool queued = true;
  for (int i = 0; queued && i < c.thumbnail_buffer_count; ++i) {
    SetFrameBytes(s.thumbnail_buffers[i], static_cast<uint32_t>(d.thumbnail_height_2) * d.thumbnail_width_2,
                  c.thumbnail_layout);
    queued = queue_buffer(s.thumbnail_fd, &s.thumbnail_buffers[i]) == 0;
  }
  for (int i = 0; queued && i < c.main_buffer_count; ++i) {
    SetFrameBytes(s.main_buffers[i], static_cast<uint32_t>(d.picture_width) * d.picture_height, c.main_layout);
    queued = queue_buffer(s.main_fd, &s.main_buffers[i]) == 0;
  }
  // The command names the preview stream's descriptor, closed by now; the
  // driver gets the number as it was.
  bool thumbnail_on = false, main_on = false;
  if (queued)
    queued = send_camera_command(s.thumbnail_fd, CAMERA_CID_SNAPSHOT_COMMAND, CAMERA_COMMAND_SNAPSHOT, 0, nullptr,
                                 stream_state.preview_fd) == 0;
  if (queued) queued = thumbnail_on = switch_stream(s.thumbnail_fd, true) == 0;
  if (queued) main_on = switch_stream(s.main_fd, true) == 0;  // not examined

  // The streams on are stopped first: the driver keeps the buffers of a
  // stream that is on.
  auto give_back = [&] {
    if (thumbnail_on) switch_stream(s.thumbnail_fd, false);
    if (main_on) switch_stream(s.main_fd, false);
    close_snapshot_streams();
  };
  *skipped = !queued;
  if (!queued) {
    give_back();
    return 0;
  }
  result = cam_get_snapshot_images(&request, stream_state.dimension);
  if (result != 0) {
    give_back();
    return result;
  }
  result = switch_stream(s.thumbnail_fd, false);
  if (result == 0) result = switch_stream(s.main_fd, false);
  if (result != 0) return result;
  return close_snapshot_streams();
}

int yuv_snapshot() {
  if (LeavePreview() != 0) return -1;
  bool skipped = false;
  if (take_yuv_snapshot(&skipped) != 0) return -1;
  if (BackToPreview() != 0) return -1;
  if (!skipped) printf("Your snapshot is stored as /data/s_*.yuv and snapshot_*.jpg");
  return 0;
}

// Uses a single stream and a single buffer. The size is not known beforehand, so the format is set
// twice: first with the raw pixel format, then with the size the driver reported.
int raw_snapshot() {
  SnapshotStreams& s = snapshot_streams;
  StreamState& st = stream_state;
  if (LeavePreview() != 0) return -1;
  if (OpenCaptureStream(&s.raw_fd, kExtendedMainImage, CAMERA_STREAM_RAW_IMAGE) != 0) return -1;
  // The driver answers command 1 with the raw size in the dimension record.
  set_stream_format(kStreamRaw);
  if (!st.dimension) return -1;
  camera_command(s.raw_fd, CAMERA_COMMAND_DIMENSION, sizeof(DimensionRecord), st.dimension);
  if (device_request(s.raw_fd, VIDIOC_S_FMT, &st.format) < 0) return -1;
  // set_stream_format leaves width and height alone for the raw kind, so they are filled in here
  // before the second request.
  st.format.fmt.pix_mp.width = st.dimension->raw_picture_width;
  st.format.fmt.pix_mp.height = st.dimension->raw_picture_height;
  if (device_request(s.raw_fd, VIDIOC_S_FMT, &st.format) < 0) return -1;
  if (request_buffers(s.raw_fd, console_settings.memory_type, s.raw_buffers, 1, kStreamRaw) != 0) return -1;
  if (Multiplanar())
    s.raw_buffers[0].buffer.m.planes[0].bytesused =
        static_cast<uint32_t>(st.dimension->raw_picture_width) * st.dimension->raw_picture_height;
  bool captured =
      QueueAndCapture(s.raw_fd, &s.raw_buffers[0], [&] { cam_get_raw_images(s.raw_fd, s.raw_buffers, 1); });
  // Reached whether or not the capture took place; the stream must be gone before the preview
  // opens its own again.
  release_buffers(s.raw_fd, console_settings.memory_type, s.raw_buffers, 1);
  CloseStream(s.raw_fd);
  if (BackToPreview() != 0) return -1;
  if (captured) printf("Your raw snapshot is stored as /data/*.raw");
  return 0;
}

int inline_snapshot() {
  SnapshotStreams& s = snapshot_streams;
  if (LeavePreview() != 0) return -1;
  if (OpenCaptureStream(&s.thumbnail_fd, kExtendedThumbnail, CAMERA_STREAM_INLINE_JPEG) != 0) return -1;
  set_stream_format(kStreamThumbnail);
  if (!stream_state.dimension) return -1;
  if (camera_command(s.thumbnail_fd, CAMERA_COMMAND_DIMENSION, sizeof(DimensionRecord), stream_state.dimension) < 0)
    return -1;
  if (device_request(s.thumbnail_fd, VIDIOC_S_FMT, &stream_state.format) < 0) return -1;
  if (request_buffers(s.thumbnail_fd, console_settings.memory_type, s.thumbnail_buffers, 1, kStreamThumbnail) != 0)
    return -1;
  jpeg_encoder_hw_inline_config();
  const DimensionRecord& d = *stream_state.dimension;
  SetFrameBytes(s.thumbnail_buffers[0], static_cast<uint32_t>(d.thumbnail_height_2) * d.thumbnail_width_2,
                CAMERA_LAYOUT_420_TWO_PLANES);
  QueueAndCapture(s.thumbnail_fd, &s.thumbnail_buffers[0], [&] {
    cam_get_thumbnail_images(s.thumbnail_fd, s.thumbnail_buffers, 1);
    jpeg_encoder_hw_inline_wait_done();
  });
  release_buffers(s.thumbnail_fd, console_settings.memory_type, s.thumbnail_buffers, 1);
  CloseStream(s.thumbnail_fd);
  return BackToPreview();
}
