// The stream layer: the shared dimension and format records, buffers
// (memory-mapped or user-pointer, one or more planes), and the preview with
// the camera library's display threads.
#pragma once

#include <camrecords/CameraRecords.h>

// Stream kinds.
enum StreamKind {
  kStreamPreview = 1,
  kStreamVideo = 2,
  kStreamMainImage = 3,
  kStreamThumbnail = 4,
  kStreamRaw = 5,
};

// Capture extended modes of VIDIOC_S_PARM.
enum ExtendedMode {
  kExtendedPreview = 1,
  kExtendedVideo = 2,
  kExtendedMainImage = 3,
  kExtendedThumbnail = 4,
};

#define PREVIEW_BUFFER_COUNT 4
#define VIDEO_BUFFER_COUNT 4
#define QUEUED_PREVIEW_BUFFERS 3

struct StreamState {
  int preview_fd = -1;
  int video_fd = -1;
  DimensionRecord* dimension = nullptr;  // allocated at first use, kept
  v4l2_format format{};                  // shared by all streams
  uint32_t preview_plane_sizes[CAMERA_MAX_PLANES] = {};
  uint32_t video_plane_sizes[CAMERA_MAX_PLANES] = {};
  BufferEntry preview_buffers[PREVIEW_BUFFER_COUNT] = {};
  BufferEntry video_buffers[VIDEO_BUFFER_COUNT] = {};
  DisplayThreadParams display_params{};
  // What start_preview has set up, so a teardown undoes exactly that.
  bool preview_open = false;
  bool video_open = false;
  bool preview_buffers_held = false;
  bool video_buffers_held = false;
  bool fb_thread = false;
  bool v4l2_thread = false;
};
extern StreamState stream_state;

// The 4:2:2 layouts: the chroma plane as large as the luma plane.
inline bool chroma_as_large_as_luma(int layout) {
  return layout == CAMERA_LAYOUT_422_TWO_PLANES || layout == CAMERA_LAYOUT_422_TWO_PLANES_ALT;
}

int set_resolution(int id);
void set_stream_format(int kind);
// 0, -22, -12 or a failed request's result; on failure nothing of it is
// left mapped or allocated.
int request_buffers(int fd, uint32_t memory, BufferEntry* array, int count, int kind);
void release_buffers(int fd, uint32_t memory, BufferEntry* array, int count);
void mmap_plane_sizes(BufferEntry* entry, int kind);
void userptr_plane_sizes(BufferEntry* entry, int kind);

int start_preview();
int stream_on();
int stream_off();
int stop_preview();

// Opens the camera's device node for a stream (read-write, non-blocking).
int open_stream();
// VIDIOC_S_PARM with the buffer type and the extended mode.
int set_stream_parm(int fd, int extended_mode);
// The stream's format and dimensions (camera command 1, result not
// examined), VIDIOC_S_FMT and its buffers; 0 or the failure.
int prepare_stream_buffers(int fd, int kind, BufferEntry* array, int count);
int queue_buffer(int fd, BufferEntry* entry);
int switch_stream(int fd, bool on);
