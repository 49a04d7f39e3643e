/*
 * Carries out one fastboot exchange at a time over a USB port slot. Commands and queries pass
 * TransferCommand no data, so a single final status ends them; a download passes its bytes and
 * goes through a first status, the data write and a second status. ReadStatus turns the phone's
 * replies into a number or a failure. Failure texts go to a per-thread buffer, to be read through
 * GetFastbootError after a -1.
 */
#include "FastbootEngine.h"

#include "UsbTransfer.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace station {
namespace {
// A later success does not clear this text, so it describes a call only when that call returned
// -1.
thread_local char g_error[kFastbootErrorSize] = "";

void SetError(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

void SetError(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(g_error, sizeof g_error, format, ap);
  va_end(ap);
}
}  // namespace

const char* GetFastbootError() { return g_error; }

int ReadStatus(PortSlot* slot, uint32_t size, bool dataExpected, char* reply, int* memoryFlag) {
  // The extra byte takes the NUL written at status[n] when a reply fills all 64 bytes.
  char status[kFastbootReplyMax + 1];
  for (;;) {
    const int n = UsbRead(slot, status, kFastbootReplyMax);
    if (n < 0) {
      SetError("status read failed (%s)", std::strerror(errno));
      return -1;
    }
    status[n] = '\0';
    if (n < 4) {
      SetError("status malformed (%d bytes)", n);
      return -1;
    }
    if (std::memcmp(status, "INFO", 4) == 0) {
      std::fprintf(stderr, "%s\n", status);
      if (memoryFlag) {
        // The order matters: a line that holds both texts ends with 2.
        if (std::strstr(status, "4+4: true")) *memoryFlag = 1;
        if (std::strstr(status, "4+6: true")) *memoryFlag = 2;
      }
      continue;
    }
    if (std::memcmp(status, "OKAY", 4) == 0) {
      // The + 1 copies the NUL too, so a full 64-byte reply puts 60 characters and a NUL, 61
      // bytes, into reply.
      if (reply) std::memcpy(reply, status + 4, static_cast<size_t>(n - 4) + 1);
      return 0;
    }
    if (std::memcmp(status, "FAIL", 4) == 0) {
      if (n > 4)
        SetError("remote: %s", status + 4);
      else
        SetError("remote failure");
      return -1;
    }
    if (dataExpected && std::memcmp(status, "DATA", 4) == 0) {
      const unsigned long announced = std::strtoul(status + 4, nullptr, 16);
      // Keeps the data write within the caller's buffer: for 10000 bytes, DATA00002711 (10001) is
      // refused before anything is sent.
      if (announced > size) {
        SetError("data size too large");
        return -1;
      }
      return static_cast<int>(announced);
    }
    SetError("unknown status code");
    return -1;
  }
}

int TransferCommand(const char* command, PortSlot* slot, int slotIndex, const void* data, uint32_t size,
                    char* reply, int* memoryFlag) {
  if (reply) reply[0] = '\0';
  const size_t length = std::strlen(command);
  if (length > kFastbootReplyMax) {
    SetError("command too large");
    return -1;
  }
  if (UsbWrite(slot, slotIndex, command, static_cast<int>(length), 1) != static_cast<int>(length)) {
    SetError("command write failed (%s)", std::strerror(errno));
    return -1;
  }
  if (!data) return ReadStatus(slot, size, false, reply, memoryFlag);

  // OKAY in place of DATA also gives 0 here; the data write is then skipped, but a closing status
  // is still read below.
  const int n = ReadStatus(slot, size, true, nullptr, nullptr);
  if (n < 0) return -1;
  if (n > 0) {
    const int sent = UsbWrite(slot, slotIndex, data, n, 0);
    if (sent < 0) {
      SetError("data transfer failure (%s)", std::strerror(errno));
      return -1;
    }
    if (sent != n) {
      SetError("data transfer failure (short transfer)");
      return -1;
    }
  }
  if (ReadStatus(slot, 0, false, nullptr, nullptr) < 0) return -1;
  return n;
}

int FastbootDownloadSent(PortSlot* slot, int slotIndex, const void* data, uint32_t size) {
  char command[kFastbootReplyMax + 1];
  std::snprintf(command, sizeof command, "download:%08x", static_cast<unsigned>(size));
  const int sent = TransferCommand(command, slot, slotIndex, data, size, nullptr, nullptr);
  return sent < 0 ? -1 : sent;
}

int FastbootDownload(PortSlot* slot, int slotIndex, const void* data, uint32_t size) {
  return FastbootDownloadSent(slot, slotIndex, data, size) < 0 ? -1 : 0;
}

int FastbootCommand(PortSlot* slot, int slotIndex, const char* command, int* memoryFlag) {
  return TransferCommand(command, slot, slotIndex, nullptr, 0, nullptr, memoryFlag);
}

int FastbootQuery(PortSlot* slot, int slotIndex, const char* command, char* reply) {
  return TransferCommand(command, slot, slotIndex, nullptr, 0, reply, nullptr);
}

}  // namespace station
