// ANSI <-> UTF-16 for interface names: the system code page under Windows;
// natively each byte is one unit (the names are plain ASCII).
#pragma once

#include "AdbUsbApi.h"

#include <cstddef>

namespace station {

// Converts a NUL-terminated ANSI text into out (outUnits units, always
// NUL-terminated when outUnits > 0).
void AnsiToWide(const char* ansi, AdbWideChar* out, size_t outUnits);

}  // namespace station
