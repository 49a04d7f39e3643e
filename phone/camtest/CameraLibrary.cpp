/*
 * Holds the single handle of a library opened at run time and sets two function pointers inside
 * it. dlsym gives the address of each variable, so storing through it changes the library's own
 * copy.
 */
#include "CameraLibrary.h"

#include <dlfcn.h>
#include <oemcamera/OemCamera.h>

namespace {
void* g_library = nullptr;
}

int load_camera_library(const char* name) {
  // Immediate binding: the loader here refuses flags of 0.
  g_library = dlopen(name, RTLD_NOW);
  if (!g_library) return -1;
  auto* fragment = static_cast<camera_jpeg_fragment_fn*>(dlsym(g_library, OEMCAMERA_JPEG_FRAGMENT_CALLBACK));
  if (!fragment) {
    unload_camera_library();
    return -1;
  }
  *fragment = v4l2_test_app_jpeg_fwrite;
  auto* done = static_cast<camera_jpeg_done_fn*>(dlsym(g_library, OEMCAMERA_JPEG_CALLBACK));
  if (!done) {
    unload_camera_library();
    return -1;
  }
  *done = v4l2_test_app_jpeg_fclose;
  return 0;
}

// Clearing the handle makes a repeated unload do nothing instead of closing twice.
void unload_camera_library() {
  if (g_library) dlclose(g_library);
  g_library = nullptr;
}
