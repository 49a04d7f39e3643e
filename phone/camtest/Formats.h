// The formats the camera lists, and the checks of the streams' formats.
#pragma once

#include <stdint.h>

// Fills the format list: VIDIOC_ENUM_FMT from index 0 until it fails or
// the list holds 32. The end of the list is silent; any other failure is
// reported.
void enum_formats(int fd);
int format_supported(uint32_t fourcc);  // 0 or -1
int preview_formats_supported();        // the preview and the video format
int snapshot_formats_supported();       // the main-image and the thumbnail format
