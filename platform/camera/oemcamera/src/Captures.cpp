// Captures: the frames the driver wrote into the console's buffers, stored
// as the phone's library stores them under /data ("s_<n>.yuv" with
// "snapshot_<n>.jpg", "raw_<n>.raw", "inline_<n>.jpg"; n counts captures).
#include <device/Path.h>
#include <camrecords/CameraRecords.h>
#include <oemcamera/OemCamera.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "CallLog.h"
#include "JpegWriter.h"

using oemcamera::Record;

namespace {

// Every entry point logs its call through Record, and a nonzero planned result goes back before a
// file is made. Otherwise FrameOf joins the planes of the first buffer entry into one byte vector,
// which WriteFile stores as it is or WriteJpeg wraps. One counter numbers all three kinds of
// capture, so a snapshot followed by a raw frame gives 1 and 2. Both variables are plain, so calls
// must not overlap.
int g_captures = 0;
// Set by a config call that returned 0 and cleared by the wait; a capture leaves it set, so
// several may follow one config.
bool g_inline_armed = false;

bool Multiplanar(const v4l2_buffer& b) { return b.type == V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE; }

// The bytes of each plane of the entry: bytes used, or the whole plane
// when asked (a raw frame fills its buffer).
std::vector<uint8_t> FrameOf(const BufferEntry* entry, bool whole) {
  std::vector<uint8_t> bytes;
  if (!entry) return bytes;
  const v4l2_buffer& b = entry->buffer;
  // In a multiplanar buffer `length` counts planes, while in a single-plane one it is the size in
  // bytes.
  unsigned planes = Multiplanar(b) ? b.length : 1;
  for (unsigned i = 0; i < planes && i < CAMERA_MAX_PLANES; ++i) {
    uint32_t used = Multiplanar(b) ? b.m.planes[i].bytesused : b.bytesused;
    uint32_t length = Multiplanar(b) ? b.m.planes[i].length : b.length;
    // A bytes-used of 0 counts as not reported: with used 0 and length 4096, all 4096 bytes are
    // taken.
    uint32_t n = (whole || used == 0) ? length : used;
    const auto* p = camera_pointer<const uint8_t>(entry->plane_address[i]);
    if (p) bytes.insert(bytes.end(), p, p + n);
  }
  return bytes;
}

bool WriteFile(const std::string& fixedPath, const std::vector<uint8_t>& bytes) {
  FILE* f = device::Fopen(fixedPath.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the test so that the file is closed even after a short write; it also
  // reports a failed flush.
  return fclose(f) == 0 && ok;
}

std::string Size(unsigned w, unsigned h) { return std::to_string(w) + "x" + std::to_string(h); }

}  // namespace

extern "C" {

int cam_get_snapshot_images(void* request, void* dimension) {
  const auto* req = static_cast<const SnapshotRequest*>(request);
  const auto* dim = static_cast<const DimensionRecord*>(dimension);
  if (!req || !dim) {
    Record(__func__, "without request");
    return -1;
  }
  int result = Record(__func__, "main=" + std::to_string(req->main_count) + "x" +
                                    Size(dim->picture_width, dim->picture_height) +
                                    " layout=" + std::to_string(dim->main_layout) +
                                    " thumbnail=" + std::to_string(req->thumbnail_count) + "x" +
                                    Size(dim->thumbnail_width_2, dim->thumbnail_height_2));
  if (result != 0) return result;
  if (req->one != 1 || !req->main_count || !req->thumbnail_count) return -1;
  // Counted only after the checks, so a refused call uses up no number, but a failed write does.
  int n = ++g_captures;
  const std::string name = std::to_string(n);
  if (!WriteFile("/data/s_" + name + ".yuv", FrameOf(camera_pointer<const BufferEntry>(req->main_buffers), false)))
    return -1;
  std::vector<uint8_t> thumb = FrameOf(camera_pointer<const BufferEntry>(req->thumbnail_buffers), false);
  return oemcamera::WriteJpeg(("/data/snapshot_" + name + ".jpg").c_str(), thumb.data(), thumb.size()) ? 0 : -1;
}

int cam_get_raw_images(int /*fd*/, void* buffers, int count) {
  int result = Record(__func__, "count=" + std::to_string(count));
  if (result != 0) return result;
  if (count < 1) return -1;
  std::vector<uint8_t> frame = FrameOf(static_cast<const BufferEntry*>(buffers), true);
  return WriteFile("/data/raw_" + std::to_string(++g_captures) + ".raw", frame) ? 0 : -1;
}

int cam_get_thumbnail_images(int /*fd*/, void* buffers, int count) {
  int result = Record(__func__, "count=" + std::to_string(count));
  if (result != 0) return result;
  // Any count from 1 up passes, yet only the first entry is stored.
  if (count < 1 || !g_inline_armed) return -1;
  std::vector<uint8_t> frame = FrameOf(static_cast<const BufferEntry*>(buffers), false);
  std::string path = "/data/inline_" + std::to_string(++g_captures) + ".jpg";
  return oemcamera::WriteJpeg(path.c_str(), frame.data(), frame.size()) ? 0 : -1;
}

int jpeg_encoder_hw_inline_config(void) {
  int result = Record(__func__);
  g_inline_armed = result == 0;
  return result;
}

int jpeg_encoder_hw_inline_wait_done(void) {
  // Disarmed before the result is known, so a planned failure disarms too.
  g_inline_armed = false;
  return Record(__func__);
}

}  // extern "C"
