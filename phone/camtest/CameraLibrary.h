// Loading the camera library by name and installing its JPEG callbacks.
#pragma once

// Loads the library and stores the library's own JPEG writer functions into
// its two callback variables. 0, or -1 (nothing left loaded) when it cannot
// be loaded or lacks a callback variable.
int load_camera_library(const char* name);
void unload_camera_library();
