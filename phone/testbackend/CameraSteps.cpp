// Camera steps: the camera test library does the preview, focus and
// pictures; the backend passes its results on and only looks after the
// test picture's file.
#include "BackendLog.h"
#include "Export.h"
#include "NodeOpen.h"

#include <dastrel/FTCamera.h>
#include <device/Path.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace {
// Forwards the preview, focus and capture steps to the camera library and returns its results
// unchanged. Only the detect and delete steps work on this path themselves, and both go through
// the device layer's path functions. A test that must see a new picture has to delete the old file
// first, since detection cannot tell them apart.
constexpr char kPicture[] = "/data/ftcamera.jpg";
}

FT_EXPORT int ft_cit_camera_start_preview(void) {
  puts("ft_cit_camera_start_preview!");
  return FTCamera_StartPreview();
}

FT_EXPORT int ft_cit_camera_start_preview1(void) {
  puts("ft_cit_camera_start_preview!");
  return FTCamera_StartPreview1();
}

FT_EXPORT int ft_cit_camera_stop_preview(void) {
  fputs("ft_cit_camera_stop_preview!", stdout);
  return FTCamera_StopPreview();
}

FT_EXPORT int ft_cit_camera_start_autofocus(void) {
  FtLogError("%s E\n", __func__);
  int result = FTCamera_StartAutoFocus();
  FtLogError("%s X\n", __func__);
  return result;
}

FT_EXPORT int ft_cit_camera_take_photo(int width, int height) {
  return FTCamera_TakePictureWithAutoFocus(width, height);
}

// Shares one library call with the blemish photo; only the argument differs, 1 here and 2 there.
FT_EXPORT int ft_cit_camera_take_mtf_photo(void) { return FTCamera_TakePictureWithAutoFocus_spec(1); }

FT_EXPORT int ft_cit_camera_take_blemish_photo(void) { return FTCamera_TakePictureWithAutoFocus_spec(2); }

FT_EXPORT int ft_cit_camera_read_picture(char* buffer, int offset, int size) {
  return FTCamera_read_picture(buffer, offset, size);
}

FT_EXPORT int ft_cit_camera_detect_picture(void) {
  // A FIFO in the picture's place opens at once too (without a writer).
  int fd = OpenNoWait(kPicture, O_RDONLY);
  if (fd < 0) {
    puts("open failed!");
    return -1;
  }
  puts("open success!");
  close(fd);
  return 0;
}

FT_EXPORT int ft_cit_camera_delete_picture(void) {
  // A picture that is already gone counts as a failure, so deleting twice gives 0 and then -1.
  if (device::Remove(kPicture) != 0) {
    printf("remove failed!errno=%d\n", errno);
    return -1;
  }
  puts("remove success!");
  return 0;
}
