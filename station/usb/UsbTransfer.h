// Bulk transfers on a port slot's endpoints. After each library call errno
// takes the Windows last error, so the fastboot engine can name it.
#pragma once

#include "PortSlots.h"

#ifndef ERROR_OPERATION_ABORTED
#define ERROR_OPERATION_ABORTED 995L
#endif

namespace station {

constexpr int kUsbPieceMax = 4096;

// Writes `length` bytes in pieces of at most 4096; as data (command 0) each
// piece is reported with WM_USER+22 (slot index, piece bytes), sent
// synchronously. Returns the whole length or -1; -1 with
// ERROR_OPERATION_ABORTED before a piece once the workers are asked to stop.
int UsbWrite(PortSlot* slot, int slotIndex, const void* data, int length, int command);

// One read of at most min(length, 4096) bytes; a timeout is retried without
// limit, but for a stop request (then -1 with ERROR_OPERATION_ABORTED).
// Returns the bytes read or -1.
int UsbRead(PortSlot* slot, void* buffer, int length);

}  // namespace station
