// JPEG files written through the callbacks the console installed.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace oemcamera {

// Writes a stand-in JPEG of the bytes to the fixed path through the two
// callback variables; false when a callback is not installed or the file
// cannot be made.
bool WriteJpeg(const char* fixedPath, const uint8_t* data, size_t size);

}  // namespace oemcamera
