// The JPEG writer. A real encoder's output is not needed here: the file is
// a start marker, a comment, the frame's bytes and an end marker, handed
// over in fragments as the phone's encoder does.
#include "JpegWriter.h"

#include <device/Path.h>
#include <oemcamera/OemCamera.h>
#include <stdio.h>

#include <algorithm>

extern "C" {
camera_jpeg_fragment_fn mmcamera_jpegfragment_callback = nullptr;
#ifndef OEMCAMERA_NO_JPEG_CALLBACK
camera_jpeg_done_fn mmcamera_jpeg_callback = nullptr;
#endif
}

namespace {

FILE* g_jpeg = nullptr;

camera_jpeg_done_fn DoneCallback() {
#ifndef OEMCAMERA_NO_JPEG_CALLBACK
  return mmcamera_jpeg_callback;
#else
  return nullptr;
#endif
}

const size_t kFragment = 4096;

}  // namespace

extern "C" {

void v4l2_test_app_jpeg_fwrite(uint8_t* data, uint32_t size) {
  if (g_jpeg && fwrite(data, 1, size, g_jpeg) != size) {
    fclose(g_jpeg);
    g_jpeg = nullptr;
  }
}

void v4l2_test_app_jpeg_fclose(int /*status*/) {
  if (g_jpeg) fclose(g_jpeg);
  g_jpeg = nullptr;
}

}  // extern "C"

namespace oemcamera {

bool WriteJpeg(const char* fixedPath, const uint8_t* data, size_t size) {
  camera_jpeg_fragment_fn fragment = mmcamera_jpegfragment_callback;
  camera_jpeg_done_fn done = DoneCallback();
  if (!fragment || !done) return false;
  g_jpeg = device::Fopen(fixedPath, "wb");
  if (!g_jpeg) return false;
  uint8_t head[] = {0xff, 0xd8, 0xff, 0xfe, 0x00, 0x0a, 's', 't', 'a', 'n', 'd', '-', 'i', 'n'};
  fragment(head, sizeof head);
  for (size_t at = 0; at < size; at += kFragment)
    fragment(const_cast<uint8_t*>(data + at), static_cast<uint32_t>(std::min(kFragment, size - at)));
  uint8_t tail[] = {0xff, 0xd9};
  fragment(tail, sizeof tail);
  bool written = g_jpeg != nullptr;
  done(0);
  return written;
}

}  // namespace oemcamera
