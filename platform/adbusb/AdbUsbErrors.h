// The Windows last-error value as the USB library and the station's
// transport use it: GetLastError/SetLastError under Windows, one value per
// thread natively (the loopback client and the native tests).
#pragma once

#include <stdint.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#ifndef ERROR_INVALID_HANDLE
#define ERROR_INVALID_HANDLE 6L
#endif
#ifndef ERROR_NOT_ENOUGH_MEMORY
#define ERROR_NOT_ENOUGH_MEMORY 8L
#endif
#ifndef ERROR_OUTOFMEMORY
#define ERROR_OUTOFMEMORY 14L
#endif
#ifndef ERROR_WRITE_FAULT
#define ERROR_WRITE_FAULT 29L
#endif
#ifndef ERROR_GEN_FAILURE
#define ERROR_GEN_FAILURE 31L
#endif
#ifndef ERROR_INVALID_PARAMETER
#define ERROR_INVALID_PARAMETER 87L
#endif
#ifndef ERROR_SEM_TIMEOUT
#define ERROR_SEM_TIMEOUT 121L
#endif
#ifndef ERROR_INSUFFICIENT_BUFFER
#define ERROR_INSUFFICIENT_BUFFER 122L
#endif
#ifndef ERROR_NO_MORE_ITEMS
#define ERROR_NO_MORE_ITEMS 259L
#endif
#ifndef ERROR_DEVICE_NOT_CONNECTED
#define ERROR_DEVICE_NOT_CONNECTED 1167L
#endif
#ifndef ERROR_NOT_FOUND
#define ERROR_NOT_FOUND 1168L
#endif

#ifdef __cplusplus
namespace adbusb {
#ifdef _WIN32
inline uint32_t LastError() { return static_cast<uint32_t>(GetLastError()); }
inline void SetLastErrorCode(uint32_t code) { SetLastError(static_cast<DWORD>(code)); }
#else
inline uint32_t& LastErrorSlot() {
  static thread_local uint32_t code = 0;
  return code;
}
inline uint32_t LastError() { return LastErrorSlot(); }
inline void SetLastErrorCode(uint32_t code) { LastErrorSlot() = code; }
#endif
}  // namespace adbusb
#endif
