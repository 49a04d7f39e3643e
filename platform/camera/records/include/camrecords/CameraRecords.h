// The records that pass between the camera test console, the camera driver
// and the camera library: the phone's 32-bit layouts, with addresses and
// control values in 32-bit words. Standard names and records come from the
// system's <linux/videodev2.h>; what it lacks (the driver's private
// controls, commands and event, the console's own records) is defined here.
#pragma once

#include <linux/videodev2.h>
#include <stddef.h>
#include <stdint.h>

static_assert(sizeof(void*) == 4, "the camera records are the phone's 32-bit layouts");

// The standard records as the phone's requests encode their sizes.
static_assert(sizeof(struct v4l2_buffer) == 68, "v4l2_buffer");
static_assert(sizeof(struct v4l2_plane) == 60, "v4l2_plane");
static_assert(sizeof(struct v4l2_event) == 120, "v4l2_event");
static_assert(VIDIOC_DQEVENT == 0x80785659u, "the 120-byte event request");
static_assert(sizeof(struct v4l2_format) == 204, "v4l2_format");
static_assert(sizeof(struct v4l2_streamparm) == 204, "v4l2_streamparm");
static_assert(sizeof(struct v4l2_capability) == 104, "v4l2_capability");
static_assert(sizeof(struct v4l2_fmtdesc) == 64, "v4l2_fmtdesc");
static_assert(sizeof(struct v4l2_queryctrl) == 68, "v4l2_queryctrl");
static_assert(sizeof(struct v4l2_control) == 8, "v4l2_control");
static_assert(sizeof(struct v4l2_crop) == 20, "v4l2_crop");
static_assert(sizeof(struct v4l2_cropcap) == 44, "v4l2_cropcap");
static_assert(sizeof(struct v4l2_requestbuffers) == 20, "v4l2_requestbuffers");
static_assert(sizeof(struct v4l2_event_subscription) == 32, "v4l2_event_subscription");

// The camera driver's private controls.
#define CAMERA_CID(n) (V4L2_CID_PRIVATE_BASE + (n))
enum camera_private_control : uint32_t {
  CAMERA_CID_EFFECT = CAMERA_CID(1),
  CAMERA_CID_HJR = CAMERA_CID(2),
  CAMERA_CID_LED_MODE = CAMERA_CID(3),
  CAMERA_CID_SNAPSHOT_COMMAND = CAMERA_CID(4),
  CAMERA_CID_EXP_METERING = CAMERA_CID(5),
  CAMERA_CID_ISO = CAMERA_CID(6),
  CAMERA_CID_STREAM_MODE = CAMERA_CID(7),
  CAMERA_CID_LUMA_ADAPTATION = CAMERA_CID(8),
  CAMERA_CID_BESTSHOT_MODE = CAMERA_CID(9),
  CAMERA_CID_AUTO_FOCUS = CAMERA_CID(10),
  CAMERA_CID_BL_DETECTION = CAMERA_CID(11),
  CAMERA_CID_SNOW_DETECTION = CAMERA_CID(12),
  CAMERA_CID_COMMAND = CAMERA_CID(13),
  CAMERA_CID_STROBE_FLASH = CAMERA_CID(15),
};

// Stream modes (private control 7).
enum camera_stream_mode {
  CAMERA_STREAM_PREVIEW = 1,
  CAMERA_STREAM_VIDEO = 2,
  CAMERA_STREAM_MAIN_IMAGE = 3,
  CAMERA_STREAM_RAW_IMAGE = 5,
  CAMERA_STREAM_INLINE_JPEG = 6,
};

// The driver's event; its payload's first two words are 1, 0 when a zoom
// step is done.
#define CAMERA_EVENT (V4L2_EVENT_PRIVATE_START + 6)

// A private command, the value of private controls 13 and 4.
struct camera_command_record {
  uint16_t type;
  uint16_t length;   // of the payload, in bytes
  uint32_t payload;  // its address
  uint32_t status;
  uint32_t timeout_ms;
  int32_t fd;
};
static_assert(sizeof(camera_command_record) == 20, "command record");

enum camera_command_type {
  CAMERA_COMMAND_DIMENSION = 1,
  CAMERA_COMMAND_SNAPSHOT = 55,
  CAMERA_COMMAND_HDR = 101,
};
#define CAMERA_COMMAND_TIMEOUT_MS 1000

// Payload of command 101.
struct HdrRecord {
  uint32_t word[4];
  uint8_t zero[32];
};
static_assert(sizeof(HdrRecord) == 48, "HDR record");

// Layout codes of the dimension record.
enum camera_layout {
  CAMERA_LAYOUT_420_TWO_PLANES = 1,
  CAMERA_LAYOUT_420_THREE_PLANES = 5,
  CAMERA_LAYOUT_422_TWO_PLANES = 6,
  CAMERA_LAYOUT_422_TWO_PLANES_ALT = 7,
};

// The picture sizes of every stream, shared with the driver (payload of
// command 1, which also writes the raw size into it) and the library.
struct DimensionRecord {
  uint16_t display_width;
  uint16_t display_height;
  uint16_t picture_width;
  uint16_t picture_height;
  uint16_t video_width;
  uint16_t video_height;
  uint16_t display_copy_width;
  uint16_t display_copy_height;
  uint16_t picture_width_2;
  uint16_t picture_height_2;
  uint16_t thumbnail_height;
  uint16_t thumbnail_width;
  uint16_t thumbnail_height_2;
  uint16_t thumbnail_width_2;
  uint8_t unused_28[8];
  uint16_t raw_picture_height;
  uint16_t raw_picture_width;
  uint8_t unused_40[4];
  int32_t preview_layout;
  int32_t video_layout;
  int32_t thumbnail_layout;
  int32_t main_layout;
  uint8_t unused_60[340];
};
static_assert(sizeof(DimensionRecord) == 400, "dimension record");
static_assert(offsetof(DimensionRecord, thumbnail_width_2) == 26, "dimension record");
static_assert(offsetof(DimensionRecord, raw_picture_height) == 36, "dimension record");
static_assert(offsetof(DimensionRecord, raw_picture_width) == 38, "dimension record");
static_assert(offsetof(DimensionRecord, preview_layout) == 44, "dimension record");
static_assert(offsetof(DimensionRecord, main_layout) == 56, "dimension record");

// One buffer of a stream.
#define CAMERA_MAX_PLANES 3
struct BufferEntry {
  struct v4l2_buffer buffer;
  uint32_t plane_address[CAMERA_MAX_PLANES];  // the mapped address of each plane
  uint8_t unused[216];
};
static_assert(sizeof(BufferEntry) == 296, "buffer entry");
static_assert(offsetof(BufferEntry, plane_address) == 68, "buffer entry");

// The record the library's v4l2 display thread works from.
struct DisplayThreadParams {
  int32_t preview_fd;
  uint32_t preview_count;  // 4
  uint32_t video_count;    // 4
  uint32_t preview_buffers;
  int32_t video_fd;
  uint32_t zero_5[5];
  uint32_t video_buffers;
  uint32_t zero_11;
  uint32_t crop;
  int32_t preview_layout;
};
static_assert(sizeof(DisplayThreadParams) == 14 * 4, "display-thread record");
static_assert(offsetof(DisplayThreadParams, video_buffers) == 10 * 4, "display-thread record");

// What the library captures a YUV snapshot from.
struct SnapshotRequest {
  uint32_t zero_0[5];
  int32_t main_fd;
  int32_t thumbnail_fd;
  uint32_t main_count;
  uint32_t thumbnail_count;
  uint32_t main_buffers;
  uint32_t zero_10;
  uint32_t thumbnail_buffers;
  uint32_t zero_12;
  uint32_t one;  // 1
};
static_assert(sizeof(SnapshotRequest) == 14 * 4, "snapshot request");
static_assert(offsetof(SnapshotRequest, thumbnail_buffers) == 11 * 4, "snapshot request");

// A 32-bit address word and back.
inline uint32_t camera_address(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
template <typename T>
inline T* camera_pointer(uint32_t address) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(address));
}
