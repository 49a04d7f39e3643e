// The dimension record and the format record of each stream.
#include <oemcamera/OemCamera.h>
#include <stddef.h>
#include <stdlib.h>

#include "ConsoleState.h"
#include "Resolution.h"
#include "Streams.h"

// Shared by the preview, the snapshots and the controls. Its format record describes only the
// stream kind set last.
StreamState stream_state;

namespace {

// Picture and thumbnail sizes are fixed; the resolution menu changes only the display and video
// sizes.
const uint16_t kPictureWidth = 1280, kPictureHeight = 960;
const uint16_t kThumbnailWidth = 640, kThumbnailHeight = 480;
const uint16_t kDefaultWidth = 800, kDefaultHeight = 480;

// Adds 31 and clears the low five bits: 800 stays 800, while 801 becomes 832. Above 65504 the
// result no longer fits in 16 bits.
uint16_t RoundUp32(uint16_t v) { return static_cast<uint16_t>((v + 31u) & ~31u); }

// The one- and the multi-plane records begin alike (width, height, pixel
// format, field), so either serves both.
static_assert(offsetof(v4l2_pix_format, pixelformat) == offsetof(v4l2_pix_format_mplane, pixelformat), "");
static_assert(offsetof(v4l2_pix_format, field) == offsetof(v4l2_pix_format_mplane, field), "");

// Writes through the multi-plane names for both record kinds, which works only because width and
// height lie at the same place in each.
void SetSize(v4l2_format& f, uint32_t width, uint32_t height) {
  f.fmt.pix_mp.width = width;
  f.fmt.pix_mp.height = height;
}

}  // namespace

// Only records the choice; the sizes reach the driver when set_stream_format next runs for a
// stream. An unknown id changes nothing.
int set_resolution(int id) {
  uint16_t width, height;
  if (!find_resolution(id, &width, &height)) return -1;
  input_display.width = width;
  input_display.height = height;
  console_settings.resolution_chosen = 1;
  return 0;
}

// Refills the whole dimension record at every call; the kind decides only the size and pixel
// format at the end. The record is allocated once and then kept.
void set_stream_format(int kind) {
  StreamState& s = stream_state;
  const ConsoleSettings& c = console_settings;
  if (!s.dimension) {
    s.dimension = static_cast<DimensionRecord*>(calloc(1, sizeof(DimensionRecord)));
    if (!s.dimension) return;
  }
  DimensionRecord& d = *s.dimension;
  d.picture_width = kPictureWidth;
  d.picture_height = kPictureHeight;
  d.thumbnail_height = kThumbnailHeight;
  d.thumbnail_width = kThumbnailWidth;
  d.thumbnail_height_2 = kThumbnailHeight;
  d.thumbnail_width_2 = kThumbnailWidth;
  d.picture_width_2 = d.picture_width;
  d.picture_height_2 = d.picture_height;
  d.preview_layout = c.preview_layout;
  d.video_layout = c.video_layout;
  d.thumbnail_layout = c.thumbnail_layout;
  d.main_layout = c.main_layout;
  if (!c.resolution_chosen) {
    d.display_width = RoundUp32(kDefaultWidth);
    d.display_height = kDefaultHeight;
    input_display.width = kDefaultWidth;
    input_display.height = kDefaultHeight;
  } else {
    d.display_width = RoundUp32(input_display.width);
    d.display_height = input_display.height;
  }
  // Preview and video streams therefore come out the same size, although the cases below take them
  // from different fields.
  d.video_width = d.display_copy_width = d.display_width;
  d.video_height = d.display_copy_height = d.display_height;

  v4l2_format& f = s.format;
  f.type = c.buffer_type;
  bool multiplanar = c.buffer_type == V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE;
  if (multiplanar) {
    f.fmt.pix_mp.field = V4L2_FIELD_NONE;
    // The plane count follows the preview layout for every kind except raw, which sets its own
    // below.
    f.fmt.pix_mp.num_planes = c.preview_layout == CAMERA_LAYOUT_420_THREE_PLANES ? 3 : 2;
  } else {
    f.fmt.pix.field = V4L2_FIELD_NONE;
  }
  switch (kind) {
    case 0:
    case kStreamPreview:
      SetSize(f, d.video_width, d.video_height);
      f.fmt.pix_mp.pixelformat = c.preview_format;
      break;
    case kStreamVideo:
      SetSize(f, d.display_width, d.display_height);
      f.fmt.pix_mp.pixelformat = c.video_format;
      break;
    case kStreamMainImage:
      SetSize(f, d.picture_width, d.picture_height);
      f.fmt.pix_mp.pixelformat = c.main_format;
      break;
    case kStreamThumbnail:
      SetSize(f, kThumbnailWidth, kThumbnailHeight);
      f.fmt.pix_mp.pixelformat = c.thumbnail_format;
      break;
    case kStreamRaw:
      // No size is set here: raw_snapshot puts it in from the driver's answer.
      f.fmt.pix_mp.pixelformat = V4L2_PIX_FMT_SBGGR10;
      if (multiplanar) f.fmt.pix_mp.num_planes = 1;
      break;
    // An unknown kind keeps the size and pixel format of the call before.
    default:
      break;
  }
}
