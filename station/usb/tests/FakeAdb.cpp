/*
 * Plays the USB library in memory. Tests add phones to one global Library and script their reads
 * and write outcomes; the functions handed out by Table or Resolve act on that state and record
 * pieces, timeouts and bytes. Handles are small heap records that name an interface by its index,
 * and a running count of them shows whether the code under test closed what it opened.
 */
#include "FakeAdb.h"

#include "AdbUsbErrors.h"

#include <cstring>

namespace fakeadb {
namespace {
Library g_lib;

enum Kind { kEnum, kInterface, kRead, kWrite };
struct Handle {
  Kind kind;
  size_t index;  // interface index; for kEnum the next interface to list
};

// Each handle made here needs one Close, which lowers the count again and deletes the record.
Handle* New(Kind kind, size_t index) {
  ++g_lib.liveHandles;
  return new Handle{kind, index};
}

// Goes by the index alone and ignores the kind, so interface and endpoint handles resolve alike. A
// null handle or an index past the list gives null.
Interface* Of(ADBAPIHANDLE h) {
  Handle* handle = static_cast<Handle*>(h);
  if (!handle || handle->index >= g_lib.interfaces.size()) return nullptr;
  return &g_lib.interfaces[handle->index];
}

// Returns false so that a bool function can set the error and fail in one statement.
bool Fail(uint32_t code) {
  adbusb::SetLastErrorCode(code);
  return false;
}

ADBAPIHANDLE ADBAPI_CALL Enum(AdbGuid, bool, bool, bool) {
  ++g_lib.enumerations;
  if (g_lib.enumFails) {
    adbusb::SetLastErrorCode(ERROR_GEN_FAILURE);
    return nullptr;
  }
  return New(kEnum, 0);
}

// The handle's index is the cursor. Absent phones are skipped, and it moves on only after a record
// was delivered, so a call with too small a buffer can be repeated for the same phone. The size
// covers 20 bytes plus two per character and terminator: a 10-character name needs 42.
bool ADBAPI_CALL Next(ADBAPIHANDLE h, AdbInterfaceInfo* info, uint32_t* size) {
  Handle* e = static_cast<Handle*>(h);
  while (e->index < g_lib.interfaces.size() && !g_lib.interfaces[e->index].present) ++e->index;
  if (e->index >= g_lib.interfaces.size()) return Fail(ERROR_NO_MORE_ITEMS);
  const std::string& name = g_lib.interfaces[e->index].name;
  if (*size < 20 + (name.size() + 1) * 2) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memset(info, 0, 20);
  for (size_t i = 0; i <= name.size(); ++i) info->device_name[i] = static_cast<unsigned char>(name.c_str()[i]);
  ++e->index;
  return true;
}

// Finds only phones that are present, so clearing that flag makes the next probe fail as for a
// vanished phone. The creates counter goes up on each successful open, probes included.
ADBAPIHANDLE ADBAPI_CALL Create(const AdbWideChar* wide) {
  std::string name;
  for (size_t i = 0; wide[i]; ++i) name.push_back(static_cast<char>(wide[i]));
  for (size_t i = 0; i < g_lib.interfaces.size(); ++i) {
    Interface& f = g_lib.interfaces[i];
    if (f.name == name && f.present) {
      ++f.creates;
      return New(kInterface, i);
    }
  }
  adbusb::SetLastErrorCode(ERROR_DEVICE_NOT_CONNECTED);
  return nullptr;
}

// A call without a buffer fails but leaves the needed size, terminator included: "abc" gives 4. On
// success the size stays as passed.
bool CopyText(const std::string& text, void* buffer, uint32_t* size) {
  const uint32_t need = static_cast<uint32_t>(text.size() + 1);
  if (!buffer || *size < need) {
    *size = need;
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(buffer, text.c_str(), need);
  return true;
}

bool ADBAPI_CALL Name(ADBAPIHANDLE h, void* buffer, uint32_t* size, bool) {
  Interface* f = Of(h);
  return f ? CopyText(f->name, buffer, size) : Fail(ERROR_INVALID_HANDLE);
}

bool ADBAPI_CALL Serial(ADBAPIHANDLE h, void* buffer, uint32_t* size, bool) {
  Interface* f = Of(h);
  return f ? CopyText(f->serial, buffer, size) : Fail(ERROR_INVALID_HANDLE);
}

bool ADBAPI_CALL DeviceDesc(ADBAPIHANDLE h, AdbUsbDeviceDescriptor* d) {
  if (!Of(h)) return Fail(ERROR_INVALID_HANDLE);
  std::memset(d, 0, sizeof *d);
  d->idVendor = 0x2b4c;
  d->idProduct = 0x1e0a;
  return true;
}

bool ADBAPI_CALL InterfaceDesc(ADBAPIHANDLE h, AdbUsbInterfaceDescriptor* d) {
  Interface* f = Of(h);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  std::memset(d, 0, sizeof *d);
  // Comes from the phone's setting, so a test can offer, say, 3 endpoints and have
  // RecogniseInterface turn the interface down.
  d->bNumEndpoints = static_cast<uint8_t>(f->endpoints);
  d->bInterfaceClass = 0xff;
  d->bInterfaceSubClass = 0x42;
  d->bInterfaceProtocol = 0x03;
  return true;
}

// The handle is used unchecked here and in OpenWrite, so it must be a live one; the endpoint takes
// over its interface index.
ADBAPIHANDLE ADBAPI_CALL OpenRead(ADBAPIHANDLE h, AdbOpenAccessType, AdbOpenSharingMode) {
  return New(kRead, static_cast<Handle*>(h)->index);
}

ADBAPIHANDLE ADBAPI_CALL OpenWrite(ADBAPIHANDLE h, AdbOpenAccessType, AdbOpenSharingMode) {
  return New(kWrite, static_cast<Handle*>(h)->index);
}

// Plays the front entry of the queue: first its timeouts, one per call, then its error or its
// bytes. With timeoutsBefore at 2, two calls time out and the third delivers. An absent phone or
// an empty queue fails at once.
bool ADBAPI_CALL ReadSync(ADBAPIHANDLE h, void* buffer, uint32_t len, uint32_t* got, uint32_t timeout) {
  Interface* f = Of(h);
  *got = 0;
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  f->readTimeouts.push_back(timeout);
  if (!f->present || f->reads.empty()) return Fail(ERROR_GEN_FAILURE);
  Read& r = f->reads.front();
  if (r.timeoutsBefore > 0) {
    --r.timeoutsBefore;
    return Fail(ERROR_SEM_TIMEOUT);
  }
  if (r.error) {
    const uint32_t code = r.error;
    f->reads.pop_front();
    return Fail(code);
  }
  // One entry serves one read: 10 bytes read with a len of 4 deliver 4, and the entry is then
  // dropped with its rest.
  const uint32_t n = r.bytes.size() < len ? static_cast<uint32_t>(r.bytes.size()) : len;
  std::memcpy(buffer, r.bytes.data(), n);
  *got = n;
  f->delivered.push_back(r.bytes.substr(0, n));
  f->reads.pop_front();
  return true;
}

bool ADBAPI_CALL WriteSync(ADBAPIHANDLE h, void* buffer, uint32_t len, uint32_t* written, uint32_t timeout) {
  Interface* f = Of(h);
  *written = 0;
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  // Taken before the push, so the first write is call 0. Writes that fail later are still recorded
  // and counted.
  const int call = static_cast<int>(f->writePieces.size());
  f->writePieces.push_back(len);
  f->writeTimeouts.push_back(timeout);
  if (!f->present) return Fail(ERROR_GEN_FAILURE);
  uint32_t taken = len;
  uint32_t reported = len;
  // A queued outcome goes first; failWriteAt and writeZero matter only while the queue is empty.
  // The fake stores taken bytes and tells the caller reported bytes.
  if (!f->writeOutcomes.empty()) {
    const WriteOutcome o = f->writeOutcomes.front();
    f->writeOutcomes.pop_front();
    switch (o.kind) {
      case WriteOutcome::kAll: break;
      case WriteOutcome::kNothing: taken = reported = 0; break;
      // Capped at len - 1 so the write stays short: a part of 5000 for a 4096-byte piece gives
      // 4095.
      case WriteOutcome::kPart: taken = reported = o.part < len ? o.part : (len ? len - 1 : 0); break;
      case WriteOutcome::kFail: return Fail(ERROR_GEN_FAILURE);
      // Stores the whole piece but claims one byte more, which UsbWrite must count as a failed
      // piece.
      case WriteOutcome::kOverReport: reported = len + 1; break;
    }
  } else if (call == f->failWriteAt) {
    return Fail(ERROR_GEN_FAILURE);
  } else if (f->writeZero) {
    return true;
  }
  const std::string bytes(static_cast<const char*>(buffer), taken);
  f->written += bytes;
  *written = reported;
  // Runs last, so the callback already finds these bytes in f->written; it is skipped when nothing
  // was taken.
  if (f->onWrite && taken) f->onWrite(*f, bytes);
  return true;
}

bool ADBAPI_CALL Close(ADBAPIHANDLE h) {
  if (!h) return Fail(ERROR_INVALID_HANDLE);
  --g_lib.liveHandles;
  delete static_cast<Handle*>(h);
  return true;
}
}  // namespace

Library& State() { return g_lib; }

// Close open handles first, since closing an old one afterwards would lower the new count.
void Reset() { g_lib = Library(); }

// The name contains the serial, so phones need different serials: Create opens the first present
// one whose name matches.
Interface& AddPhone(const std::string& serial, int endpoints) {
  Interface f;
  f.serial = serial;
  f.name = "\\\\?\\usb#vid_2b4c&pid_1e0a#" + serial + "#{f72fe0d4-cbcb-407d-8814-9ed673d0dd6b}";
  f.endpoints = endpoints;
  g_lib.interfaces.push_back(f);
  return g_lib.interfaces.back();
}

// Swapping with fresh containers also gives up their storage, which clear() need not do. Name,
// serial, presence and the single-value write settings stay.
void ClearTraffic(Interface& f) {
  std::deque<Read>().swap(f.reads);
  std::deque<WriteOutcome>().swap(f.writeOutcomes);
  std::vector<std::string>().swap(f.delivered);
  std::string().swap(f.written);
  std::vector<uint32_t>().swap(f.writePieces);
  std::vector<uint32_t>().swap(f.writeTimeouts);
  std::vector<uint32_t>().swap(f.readTimeouts);
}

AdbUsbApi Table() {
  AdbUsbApi t;
  t.AdbEnumInterfaces = Enum;
  t.AdbNextInterface = Next;
  t.AdbCreateInterfaceByName = Create;
  t.AdbGetInterfaceName = Name;
  t.AdbGetSerialNumber = Serial;
  t.AdbGetUsbDeviceDescriptor = DeviceDesc;
  t.AdbGetUsbInterfaceDescriptor = InterfaceDesc;
  t.AdbOpenDefaultBulkReadEndpoint = OpenRead;
  t.AdbOpenDefaultBulkWriteEndpoint = OpenWrite;
  t.AdbReadEndpointSync = ReadSync;
  t.AdbWriteEndpointSync = WriteSync;
  t.AdbCloseHandle = Close;
  return t;
}

void* Resolve(const char* name) {
  // Read below as an array of pointers, so the names must follow the order of the struct's
  // members; an unknown name gives null.
  static const AdbUsbApi t = Table();
  static const char* const kNames[ADB_USB_API_FUNCTION_COUNT] = ADB_USB_API_NAMES;
  for (int i = 0; i < ADB_USB_API_FUNCTION_COUNT; ++i)
    if (std::strcmp(kNames[i], name) == 0) return reinterpret_cast<void* const*>(&t)[i];
  return nullptr;
}

}  // namespace fakeadb
