// The fastboot exchange with a phone's boot loader over a port slot: a text
// command on bulk-out, replies of at most 64 bytes on bulk-in, and a data
// phase for downloads. Results: 0 (or a byte count) for success, -1 for
// failure with the text in this thread's last-error text.
#pragma once

#include "PortSlots.h"

#include <cstdint>

namespace station {

constexpr int kFastbootReplyMax = 64;
constexpr int kFastbootErrorSize = 128;

int TransferCommand(const char* command, PortSlot* slot, int slotIndex, const void* data, uint32_t size,
                    char* reply, int* memoryFlag);
int ReadStatus(PortSlot* slot, uint32_t size, bool dataExpected, char* reply, int* memoryFlag);

// 0 when the phone answered OKAY. memoryFlag may be null; INFO lines set it
// to 1 ("4+4: true") or 2 ("4+6: true") and nothing resets it.
int FastbootCommand(PortSlot* slot, int slotIndex, const char* command, int* memoryFlag);
// "download:%08x" and the bytes; 0 or -1.
int FastbootDownload(PortSlot* slot, int slotIndex, const void* data, uint32_t size);
// The same, but the result is the count the boot loader asked for with
// DATA and was sent (at most size; 0 after an OKAY), or -1.
int FastbootDownloadSent(PortSlot* slot, int slotIndex, const void* data, uint32_t size);
// reply holds at least 61 bytes: the text after OKAY.
int FastbootQuery(PortSlot* slot, int slotIndex, const char* command, char* reply);

// The text of this thread's latest failure (each worker reads its own).
const char* GetFastbootError();

}  // namespace station
