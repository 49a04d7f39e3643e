// Our declaration of the phone's camera library, liboemcamera.so, as the
// camera test console uses it: the display size, the two JPEG callback
// variables (found by name at run time), the display threads, shareable
// buffer memory, and the captures that store the image files under /data.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Display size of the preview: width, then height.
struct camera_display_size {
  uint16_t width;
  uint16_t height;
};
extern struct camera_display_size input_display;

// The JPEG writer's two callbacks. The console does not link these
// variables: it finds them with dlsym by their names below and stores into
// them the addresses of the library's own two functions.
typedef void (*camera_jpeg_fragment_fn)(uint8_t* data, uint32_t size);
typedef void (*camera_jpeg_done_fn)(int status);
#define OEMCAMERA_JPEG_FRAGMENT_CALLBACK "mmcamera_jpegfragment_callback"
#define OEMCAMERA_JPEG_CALLBACK "mmcamera_jpeg_callback"
void v4l2_test_app_jpeg_fwrite(uint8_t* data, uint32_t size);
void v4l2_test_app_jpeg_fclose(int status);

// Display threads. The v4l2 thread gets the console's display-thread
// record, which stays valid while it runs; the releases return when the
// threads no longer use buffers or descriptors.
int use_overlay_fb_display_driver(void);
int launch_camframe_fb_thread(void);
int launch_camframe_v4l2_thread(void* params);
void release_camframe_v4l2_thread(void);
void release_camframe_fb_thread(void);

// Shareable memory for user-pointer buffers: the address (null on failure)
// and, through fd, its descriptor.
void* do_mmap(uint32_t length, int* fd);
int do_munmap(int fd, void* addr, uint32_t length);

// Captures: each returns when the image is stored.
int cam_get_snapshot_images(void* request, void* dimension);
int cam_get_raw_images(int fd, void* buffers, int count);
int cam_get_thumbnail_images(int fd, void* buffers, int count);
int jpeg_encoder_hw_inline_config(void);
int jpeg_encoder_hw_inline_wait_done(void);

#ifdef __cplusplus
}
#endif
