// The station's one table of the USB library's 12 functions, bound by name
// at start-up and only read afterwards.
#pragma once

#include "AdbUsbApi.h"
#include "WinTypes.h"

#include <functional>

namespace station {

// The bound table. All entries are null until a bind succeeds.
const AdbUsbApi& Adb();

// Looks up every one of the 12 names with `resolve`, in the library's
// binding order. Only when all are found is the table replaced; otherwise it
// is left cleared and the result is false, so no call can go through an
// unbound entry.
using AdbResolver = std::function<void*(const char* name)>;
bool BindAdbApi(const AdbResolver& resolve);
// Takes a ready table (tests, the native loopback client).
void SetAdbApi(const AdbUsbApi& api);
void ClearAdbApi();

#ifdef _WIN32
// Binds from a loaded library with GetProcAddress.
bool BindAdbApiFromModule(HMODULE module);
#endif

}  // namespace station
