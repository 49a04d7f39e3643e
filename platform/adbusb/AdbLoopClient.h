// Our stand-in for the Android USB library: the 12 functions of
// AdbUsbApi.h, reaching simulated phones over the loopback wire of
// SimWire.h. Under Windows this is AdbWinApi.dll; natively a static library
// whose table the native tests and benchmarks bind.
#pragma once

#include "AdbUsbApi.h"

#ifdef __cplusplus
extern "C" {
#endif

// Looks up one of the 12 functions by name (null for any other name): what
// GetProcAddress is to the DLL, for native builds.
void* AdbLoopResolve(const char* name);

#ifdef __cplusplus
}
#endif
