#include "PortSlots.h"

#include "AdbApi.h"
#include "AdbUsbErrors.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace station {
namespace {
PortSlot g_slots[kSlotCount] = {};
std::atomic<int> g_workerRunning[kSlotCount] = {};
std::atomic<bool> g_stopRequested{false};
bool g_gone[kSlotCount] = {};

// Opens the interface and its two endpoints and reads its ANSI name into
// `slot`. On failure everything opened is closed and the last error kept.
bool OpenInto(PortSlot* slot, const AdbWideChar* name) {
  const AdbUsbApi& api = Adb();
  ADBAPIHANDLE h = api.AdbCreateInterfaceByName(name);
  if (!h) return false;
  slot->interfaceHandle = h;
  uint32_t error = 0;
  slot->readEndpoint = api.AdbOpenDefaultBulkReadEndpoint(h, AdbOpenAccessTypeReadWrite, AdbOpenSharingModeReadWrite);
  if (slot->readEndpoint) {
    slot->writeEndpoint =
        api.AdbOpenDefaultBulkWriteEndpoint(h, AdbOpenAccessTypeReadWrite, AdbOpenSharingModeReadWrite);
  }
  if (slot->writeEndpoint) {
    uint32_t size = 0;
    // Only the size is wanted here, so the result is ignored. The extra zeroed byte ends the name
    // even if the library fills all of the size it reported.
    api.AdbGetInterfaceName(h, nullptr, &size, true);
    if (size > 0) {
      char* text = static_cast<char*>(std::calloc(size + 1, 1));
      if (!text) {
        adbusb::SetLastErrorCode(ERROR_OUTOFMEMORY);
      } else if (api.AdbGetInterfaceName(h, text, &size, true)) {
        slot->name = text;
        return true;
      } else {
        std::free(text);
      }
    }
  }
  // Closing handles may change the last error, so the code is saved first and put back afterwards.
  error = adbusb::LastError();
  CloseSlot(slot);
  adbusb::SetLastErrorCode(error);
  return false;
}
}  // namespace

const AdbGuid kAndroidUsbClassId = ADB_ANDROID_USB_CLASS_ID_INIT;

PortSlot* PortSlots() { return g_slots; }

int SlotIndex(const PortSlot* slot) {
  if (slot < g_slots || slot >= g_slots + kSlotCount) return -1;
  return static_cast<int>(slot - g_slots);
}

int AcceptAnyInterface(const InterfaceInfo*) { return 0; }

PortSlot* FindFreeSlot() {
  for (PortSlot& s : g_slots)
    if (!s.name) return &s;
  return nullptr;
}

int IsInterfaceOpen(const AdbWideChar* name) {
  if (!name) return 0;
  char narrow[1024];
  size_t n = 0;
  // Keeps the low byte of each unit, which equals the stored ANSI name for plain ASCII, and leaves
  // one cell for the terminator.
  for (; n < 1023 && name[n]; ++n) narrow[n] = static_cast<char>(name[n] & 0xff);
  narrow[n] = '\0';
  for (const PortSlot& s : g_slots)
    if (s.name && std::strcmp(s.name, narrow) == 0) return 1;
  return 0;
}

PortSlot* OpenInterfaceIntoSlot(const AdbWideChar* name, int check) {
  // Only the value 1 asks for the duplicate check. Null can therefore mean already open, table
  // full or open failed.
  if (check == 1 && IsInterfaceOpen(name)) return nullptr;
  PortSlot* slot = FindFreeSlot();
  if (!slot) return nullptr;
  if (!OpenInto(slot, name)) return nullptr;
  slot->portNumber = 0;
  return slot;
}

PortSlot* ProbeInterface(const AdbWideChar* name) {
  PortSlot* probe = static_cast<PortSlot*>(std::calloc(1, sizeof(PortSlot)));
  if (!probe) {
    adbusb::SetLastErrorCode(ERROR_OUTOFMEMORY);
    return nullptr;
  }
  if (!OpenInto(probe, name)) {
    std::free(probe);
    return nullptr;
  }
  return probe;
}

void FreeProbe(PortSlot* probe) {
  if (!probe) return;
  CloseSlot(probe);
  std::free(probe);
}

// Turns down an interface whose descriptors cannot be read or that has other than two endpoints
// before the callback is asked. A missing serial number does not reject it; the callback then sees
// an empty text. A null callback takes nothing.
int RecogniseInterface(PortSlot* slot, MatchCallback match) {
  if (!slot) return 0;
  const AdbUsbApi& api = Adb();
  AdbUsbDeviceDescriptor device = {};
  AdbUsbInterfaceDescriptor iface = {};
  if (!api.AdbGetUsbDeviceDescriptor(slot->interfaceHandle, &device)) return 0;
  if (!api.AdbGetUsbInterfaceDescriptor(slot->interfaceHandle, &iface)) return 0;
  if (iface.bNumEndpoints != 2) return 0;
  InterfaceInfo info = {};
  info.vendorId = device.idVendor;
  info.productId = device.idProduct;
  info.deviceClass = device.bDeviceClass;
  info.deviceSubClass = device.bDeviceSubClass;
  info.deviceProtocol = device.bDeviceProtocol;
  info.interfaceClass = iface.bInterfaceClass;
  info.interfaceSubClass = iface.bInterfaceSubClass;
  info.interfaceProtocol = iface.bInterfaceProtocol;
  uint32_t size = sizeof info.serialNumber;
  if (!api.AdbGetSerialNumber(slot->interfaceHandle, info.serialNumber, &size, true)) info.serialNumber[0] = '\0';
  info.serialNumber[sizeof info.serialNumber - 1] = '\0';
  return (match && match(&info) == 0) ? 1 : 0;
}

// Works on a half-opened record too, since null handles are skipped. The endpoints are closed
// before the interface they were opened on. Zeroing the record clears the name and so frees the
// slot; a probe has index -1 and skips the gone flag.
int CloseSlot(PortSlot* slot) {
  if (!slot) return 0;
  const AdbUsbApi& api = Adb();
  std::free(slot->name);
  if (slot->writeEndpoint) api.AdbCloseHandle(slot->writeEndpoint);
  if (slot->readEndpoint) api.AdbCloseHandle(slot->readEndpoint);
  if (slot->interfaceHandle) api.AdbCloseHandle(slot->interfaceHandle);
  *slot = PortSlot{};
  const int index = SlotIndex(slot);
  if (index >= 0) g_gone[index] = false;
  return 0;
}

void CloseAllSlots() {
  for (PortSlot& s : g_slots)
    if (s.name) CloseSlot(&s);
}

void MarkSlotWorkerStarted(int index) {
  if (index >= 0 && index < kSlotCount) g_workerRunning[index].store(1);
}

void MarkSlotWorkerEnded(int index) {
  if (index >= 0 && index < kSlotCount) g_workerRunning[index].store(0);
}

bool IsSlotWorkerRunning(int index) {
  return index >= 0 && index < kSlotCount && g_workerRunning[index].load() != 0;
}

void RequestWorkersStop() { g_stopRequested.store(true); }
bool WorkersStopRequested() { return g_stopRequested.load(); }
void ClearWorkersStop() { g_stopRequested.store(false); }

bool IsSlotGone(int index) { return index >= 0 && index < kSlotCount && g_gone[index]; }

bool IsSlotOpen(int index) {
  // A gone slot keeps its handle until its worker has ended, so the handle alone does not prove
  // the phone is there.
  return index >= 0 && index < kSlotCount && g_slots[index].interfaceHandle && !g_gone[index];
}

namespace detail {
// The index is not checked here and must be 0 to 15.
void MarkSlotGone(int index) { g_gone[index] = true; }
}  // namespace detail

}  // namespace station
