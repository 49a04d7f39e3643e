#include "UsbTransfer.h"

#include "AdbApi.h"
#include "AdbUsbErrors.h"
#include "Diagnostics.h"
#include "StationMessages.h"

#include <cerrno>
#include <cstdint>

namespace station {
namespace {
// 8 ms per byte plus 500 ms, from the whole transfer.
uint32_t TimeoutFor(int length) {
  // Worked out in 64 bits because a large length times 8 would overflow 32; 4096 bytes give 33268
  // ms.
  const uint64_t ms = static_cast<uint64_t>(length) * 8u + 500u;
  return ms > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ms);
}

int HandleNumber(const PortSlot* slot) {
  return static_cast<int>(reinterpret_cast<intptr_t>(slot->interfaceHandle));
}

// True (and the error set) once the workers are asked to stop.
bool Stopped() {
  if (!WorkersStopRequested()) return false;
  adbusb::SetLastErrorCode(ERROR_OPERATION_ABORTED);
  errno = ERROR_OPERATION_ABORTED;
  return true;
}
}  // namespace

int UsbWrite(PortSlot* slot, int slotIndex, const void* data, int length, int command) {
  if (!slot) {
    DebugOut("\nHandle is NULL=================================");
    adbusb::SetLastErrorCode(ERROR_INVALID_HANDLE);
    errno = ERROR_INVALID_HANDLE;
    return -1;
  }
  if (length <= 0) return -1;
  const uint32_t timeout = TimeoutFor(length);
  const AdbUsbApi& api = Adb();
  const unsigned char* p = static_cast<const unsigned char*>(data);
  int remaining = length;
  int total = 0;
  while (remaining > 0) {
    if (Stopped()) return -1;
    const uint32_t piece = remaining > kUsbPieceMax ? kUsbPieceMax : static_cast<uint32_t>(remaining);
    uint32_t written = 0;
    bool ok = api.AdbWriteEndpointSync(slot->writeEndpoint, const_cast<unsigned char*>(p), piece, &written, timeout);
    uint32_t error = adbusb::LastError();
    if (ok && (written == 0 || written > piece)) {
      // A "success" that moved nothing (or more than asked) would loop or
      // run past the data: count it as a failed piece.
      ok = false;
      error = ERROR_WRITE_FAULT;
      adbusb::SetLastErrorCode(error);
    }
    errno = static_cast<int>(error);
    if (!ok) {
      DebugOutF("\nFailed USB port is %d, interface name is %s, handle is %d, Error code is %d", slot->portNumber,
                slot->name ? slot->name : "", HandleNumber(slot), static_cast<int>(error));
      return -1;
    }
    total += static_cast<int>(written);
    p += written;
    remaining -= static_cast<int>(written);
    if (!command) SendStationMessage(WM_PROGRESS, static_cast<WPARAM>(slotIndex), static_cast<LPARAM>(written));
  }
  return total;
}

int UsbRead(PortSlot* slot, void* buffer, int length) {
  if (!slot) {
    adbusb::SetLastErrorCode(ERROR_INVALID_HANDLE);
    errno = ERROR_INVALID_HANDLE;
    return -1;
  }
  if (length <= 0) return -1;
  const uint32_t timeout = TimeoutFor(length);
  const uint32_t want = length > kUsbPieceMax ? kUsbPieceMax : static_cast<uint32_t>(length);
  const AdbUsbApi& api = Adb();
  for (;;) {
    uint32_t got = 0;
    const bool ok = api.AdbReadEndpointSync(slot->readEndpoint, buffer, want, &got, timeout);
    const uint32_t error = adbusb::LastError();
    errno = static_cast<int>(error);
    if (ok) return static_cast<int>(got > want ? want : got);
    if (error == ERROR_SEM_TIMEOUT && !Stopped()) continue;
    if (error == ERROR_SEM_TIMEOUT) return -1;
    DebugOutF("\nRead Failed USB port is %d, interface name is %s, handle is %d, Error code is %d", slot->portNumber,
              slot->name ? slot->name : "", HandleNumber(slot), static_cast<int>(error));
    return -1;
  }
}

}  // namespace station
