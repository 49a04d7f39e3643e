/*
 * Implements the USB library calls over a TCP connection to a simulator. Enumeration sends LIST
 * and keeps the returned names, while creating an interface by name sends OPEN and keeps the same
 * socket for bulk data. After that text handshake each transfer travels as a frame, a length
 * header followed by its payload. The interface handle and its endpoint handles share one
 * Connection, which holds the receive buffer, the gathered writes and the flag for a dead stream.
 * Failures return null or false and leave their reason in the last-error value.
 */
#include "AdbLoopClient.h"

#include "AdbUsbErrors.h"
#include "LoopSocket.h"
#include "SimWire.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#if defined(_WIN32) && defined(ADBUSB_BUILDING_DLL)
// The mark is needed when the DLL itself is built; other builds leave it empty and reach the
// functions by linking or through AdbLoopResolve.
#define ADBUSB_EXPORT __declspec(dllexport)
#else
#define ADBUSB_EXPORT
#endif

namespace {

using adbusb::IoResult;
using adbusb::SetLastErrorCode;

constexpr uint32_t kConnectTimeoutMs = 2000;
// Applied separately to sending the request and to receiving the reply, so a LIST can take about 2
// + 5 + 5 = 12 seconds before it fails.
constexpr uint32_t kHandshakeTimeoutMs = 5000;
// What a vanished phone's transfers fail with.
constexpr uint32_t kGoneError = ERROR_GEN_FAILURE;
// Capacity of the write buffer, headers included. A frame that cannot fit even when it is empty
// bypasses it.
constexpr size_t kGatherBytes = 256 * 1024;

// One open connection to a simulated phone, shared by an interface handle
// and its two endpoint handles. Used by one thread at a time.
struct Connection {
  adbusb::LoopSocket socket;
  // The unread bytes are in[inStart, inEnd), with inStart <= inEnd <= in.size(). Handshake lines
  // and frames use the same buffer, so frame bytes that arrive together with the reply line are
  // kept for the first read.
  std::vector<unsigned char> in = std::vector<unsigned char>(64 * 1024);
  size_t inStart = 0;
  size_t inEnd = 0;
  uint32_t frameLeft = 0;  // bytes of the current bulk-in frame not yet delivered
  // Kept apart from frameLeft because an empty frame also has 0 bytes left, yet its header has
  // been consumed and a read must still report it.
  bool inFrame = false;
  // Set when the peer closes or a frame was sent in part, and not reset afterwards. Both
  // directions then fail with kGoneError.
  bool broken = false;
  // Bulk-out frames not yet handed to the socket. Writes are gathered so
  // that a socket call carries many 4096-byte transfers (a socket call costs
  // far more than a copy, above all under Wine); whatever is pending goes
  // out before any read, when the buffer is full, and at close.
  std::vector<unsigned char> out;  // kGatherBytes once the first write comes
  // Bytes pending at the start of out, always whole frames. It returns to 0 once all of them have
  // been sent.
  size_t outLen = 0;

  size_t Buffered() const { return inEnd - inStart; }

  // Reads more bytes into the buffer before the deadline.
  IoResult Fill(uint64_t deadline) {
    // Rewinding an empty buffer costs nothing and often avoids the memmove below.
    if (inStart == inEnd) inStart = inEnd = 0;
    // Moving the unread bytes to the front makes room at the end. A zero-length receive would look
    // like a closed connection, so callers must not wait for more than the buffer can hold.
    if (inEnd == in.size()) {
      std::memmove(in.data(), in.data() + inStart, Buffered());
      inEnd -= inStart;
      inStart = 0;
    }
    const uint64_t now = adbusb::NowMs();
    const uint32_t left = deadline > now ? static_cast<uint32_t>(deadline - now) : 0;
    // A passed deadline ends the call before the socket is tried, even if bytes are waiting there.
    if (left == 0) return IoResult::kTimeout;
    size_t got = 0;
    const IoResult r = socket.RecvSome(in.data() + inEnd, in.size() - inEnd, left, &got);
    if (r == IoResult::kDone) inEnd += got;
    return r;
  }

  // Sends the gathered frames. 0 on success, else the error to report.
  uint32_t Flush(uint32_t timeoutMs) {
    if (outLen == 0) return 0;
    if (broken) return kGoneError;
    bool sentAny = false;
    // With sentAny still false after a timeout, the frames stay pending and a later Flush can send
    // them again from the start.
    const IoResult r = socket.SendAll(out.data(), outLen, nullptr, 0, timeoutMs, &sentAny);
    if (r == IoResult::kDone) {
      outLen = 0;
      return 0;
    }
    if (r == IoResult::kClosed || sentAny) broken = true;  // a cut frame leaves the stream unusable
    return r == IoResult::kTimeout && !broken ? ERROR_SEM_TIMEOUT : kGoneError;
  }

  // Runs when the last handle sharing the connection goes, before the socket member is destroyed,
  // so gathered writes still have an open socket. It can hold up the closing call for about a
  // second, and a failure here is not reported.
  ~Connection() { Flush(1000); }

  // One text line of the handshake, without its line end.
  bool ReadLine(std::string* line, uint64_t deadline) {
    for (;;) {
      const unsigned char* begin = in.data() + inStart;
      const void* nl = std::memchr(begin, '\n', Buffered());
      if (nl) {
        const size_t n = static_cast<const unsigned char*>(nl) - begin;
        // The same limit however the line arrived.
        if (n > simwire::kMaxLine) return false;
        line->assign(reinterpret_cast<const char*>(begin), n);
        inStart += n + 1;
        return true;
      }
      // No newline yet and already more than a legal line. Exactly kMaxLine bytes may still go on,
      // since the next byte can be the newline.
      if (Buffered() > simwire::kMaxLine) return false;
      if (Fill(deadline) != IoResult::kDone) return false;
    }
  }
};

// The tag that As compares before casting and that AdbCloseHandle uses to pick the type to delete.
enum class Kind : uint32_t { kEnum = 0x454e554d, kInterface = 0x49464143, kReadEp = 0x52454144, kWriteEp = 0x57524954 };

// Handles leave as void* to the derived object and come back as Handle*, so Handle must stay the
// first base at offset 0. It has no virtual destructor, so deletion must go through the real type.
struct Handle {
  explicit Handle(Kind k) : kind(k) {}
  Kind kind;
};

struct EnumHandle : Handle {
  EnumHandle() : Handle(Kind::kEnum) {}
  std::vector<std::string> names;
  // Index of the name to return next; it moves on only after a successful copy.
  size_t next = 0;
};

struct InterfaceHandle : Handle {
  InterfaceHandle() : Handle(Kind::kInterface) {}
  // Shared ownership lets endpoints go on working after the interface handle is closed.
  std::shared_ptr<Connection> connection;
  std::string name;
  std::string serial;
  AdbUsbDeviceDescriptor device = {};
  AdbUsbInterfaceDescriptor iface = {};
};

struct EndpointHandle : Handle {
  explicit EndpointHandle(Kind k) : Handle(k) {}
  std::shared_ptr<Connection> connection;
};

template <typename T>
T* As(ADBAPIHANDLE h, Kind kind) {
  Handle* base = static_cast<Handle*>(h);
  if (!base || base->kind != kind) {
    SetLastErrorCode(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<T*>(base);
}

bool SimAddress(std::string* host, uint16_t* port) {
  const char* text = std::getenv(simwire::kAddressVariable);
  // An empty variable counts as unset.
  if (!text || !*text) text = simwire::kDefaultAddress;
  return adbusb::ParseHostPort(text, host, port);
}

// Opens the socket and sends the request line, but leaves the reply to the caller. Each failure
// sets the last error, so callers just pass the null on.
std::shared_ptr<Connection> Connect(const std::string& firstLine) {
  std::string host;
  uint16_t port = 0;
  if (!SimAddress(&host, &port)) {
    SetLastErrorCode(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto c = std::make_shared<Connection>();
  if (!c->socket.Connect(host, port, kConnectTimeoutMs)) {
    SetLastErrorCode(ERROR_DEVICE_NOT_CONNECTED);
    return nullptr;
  }
  const std::string line = firstLine + "\n";
  if (c->socket.SendAll(line.data(), line.size(), nullptr, 0, kHandshakeTimeoutMs, nullptr) != IoResult::kDone) {
    SetLastErrorCode(ERROR_DEVICE_NOT_CONNECTED);
    return nullptr;
  }
  return c;
}

// Keeps the low byte of each unit, the reverse of the widening in AdbNextInterface, so an
// enumerated name comes back unchanged: 0xE9 becomes 0x00E9 and then 0xE9 again. It stops after
// 1024 units, and null gives an empty string.
std::string Narrow(const AdbWideChar* wide) {
  std::string out;
  if (!wide) return out;
  for (size_t i = 0; wide[i] && i < 1024; ++i) out.push_back(static_cast<char>(wide[i] & 0xff));
  return out;
}

// Comparing bytes is valid because the fields, 4 + 2 + 2 + 8 = 16 bytes, leave no padding.
bool SameGuid(const AdbGuid& a, const AdbGuid& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Copies a text out as ANSI or UTF-16 with the size protocol of the
// library: too small a buffer (or none) gives the size needed.
bool CopyText(const std::string& text, void* buffer, uint32_t* size, bool ansi) {
  if (!size) {
    SetLastErrorCode(ERROR_INVALID_PARAMETER);
    return false;
  }
  const uint32_t units = static_cast<uint32_t>(text.size() + 1);
  // Sizes count bytes and include the terminator: "abc" needs 4 as ANSI and 8 as UTF-16.
  const uint32_t need = ansi ? units : units * static_cast<uint32_t>(sizeof(AdbWideChar));
  if (!buffer || *size < need) {
    *size = need;
    SetLastErrorCode(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  if (ansi) {
    std::memcpy(buffer, text.c_str(), units);
  } else {
    AdbWideChar* w = static_cast<AdbWideChar*>(buffer);
    // Going through unsigned char prevents sign extension, which would turn byte 0xE9 into 0xFFE9
    // where char is signed.
    for (size_t i = 0; i < text.size(); ++i) w[i] = static_cast<unsigned char>(text[i]);
    w[text.size()] = 0;
  }
  *size = need;
  return true;
}

uint64_t DeadlineFor(uint32_t timeoutMs) {
  // 0 waits without limit.
  return timeoutMs == 0 ? UINT64_MAX / 2 : adbusb::NowMs() + timeoutMs;
}

}  // namespace

extern "C" {

// Fetches the whole list at once and drops the connection on return, so AdbNextInterface works
// from a snapshot without the network. The three filter flags are ignored.
ADBUSB_EXPORT ADBAPIHANDLE ADBAPI_CALL AdbEnumInterfaces(AdbGuid class_id, bool, bool, bool) {
  static const AdbGuid kAndroid = ADB_ANDROID_USB_CLASS_ID_INIT;
  EnumHandle* e = new (std::nothrow) EnumHandle();
  if (!e) {
    SetLastErrorCode(ERROR_OUTOFMEMORY);
    return nullptr;
  }
  // Another class gives a valid but empty enumeration, without contacting the simulator.
  if (!SameGuid(class_id, kAndroid)) return e;  // no phone has another class
  std::shared_ptr<Connection> c = Connect("LIST");
  if (!c) {
    delete e;
    return nullptr;
  }
  // One deadline covers the whole list, not each line.
  const uint64_t deadline = adbusb::NowMs() + kHandshakeTimeoutMs;
  std::string line;
  for (;;) {
    // A list that stops before END is an error; the names read so far are discarded.
    if (!c->ReadLine(&line, deadline)) {
      delete e;
      SetLastErrorCode(ERROR_GEN_FAILURE);
      return nullptr;
    }
    if (line == "END") break;
    // Lines with any other prefix are skipped.
    if (line.compare(0, 3, "IF ") == 0) e->names.push_back(line.substr(3));
  }
  return e;
}

ADBUSB_EXPORT bool ADBAPI_CALL AdbNextInterface(ADBAPIHANDLE enum_handle, AdbInterfaceInfo* info, uint32_t* size) {
  static const AdbGuid kAndroid = ADB_ANDROID_USB_CLASS_ID_INIT;
  EnumHandle* e = As<EnumHandle>(enum_handle, Kind::kEnum);
  if (!e) return false;
  if (!size) {
    SetLastErrorCode(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Checked before the buffer, so a sizing call with null info also learns that the list has
  // ended.
  if (e->next >= e->names.size()) {
    SetLastErrorCode(ERROR_NO_MORE_ITEMS);
    return false;
  }
  const std::string& name = e->names[e->next];
  // The name begins at byte 20, so a 5-character name needs 20 + 6 * 2 = 32 bytes.
  const uint32_t need =
      static_cast<uint32_t>(offsetof(AdbInterfaceInfo, device_name) + (name.size() + 1) * sizeof(AdbWideChar));
  // next stays put here, so the call repeated with a larger buffer gets the same name.
  if (!info || *size < need) {
    *size = need;
    SetLastErrorCode(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  info->class_id = kAndroid;
  info->flags = 0;
  for (size_t i = 0; i < name.size(); ++i) info->device_name[i] = static_cast<unsigned char>(name[i]);
  info->device_name[name.size()] = 0;
  *size = need;
  ++e->next;
  return true;
}

ADBUSB_EXPORT ADBAPIHANDLE ADBAPI_CALL AdbCreateInterfaceByName(const AdbWideChar* interface_name) {
  const std::string name = Narrow(interface_name);
  // The name goes into a one-line request, where a space or line break would split it. A null name
  // arrives here as empty.
  if (name.empty() || name.find_first_of(" \r\n") != std::string::npos) {
    SetLastErrorCode(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<Connection> c = Connect("OPEN " + name);
  if (!c) return nullptr;
  std::string line;
  if (!c->ReadLine(&line, adbusb::NowMs() + kHandshakeTimeoutMs)) {
    SetLastErrorCode(ERROR_DEVICE_NOT_CONNECTED);
    return nullptr;
  }
  // The simulator's decimal code becomes the last error, so "ERR 5" gives 5. Zero or unreadable
  // text becomes ERROR_GEN_FAILURE.
  if (line.compare(0, 4, "ERR ") == 0) {
    const unsigned long code = std::strtoul(line.c_str() + 4, nullptr, 10);
    SetLastErrorCode(code ? static_cast<uint32_t>(code) : ERROR_GEN_FAILURE);
    return nullptr;
  }
  unsigned vid = 0, pid = 0, dc = 0, dsc = 0, dp = 0, ic = 0, isc = 0, ip = 0, eps = 0;
  char serial[257] = {};
  // The ids are hexadecimal and the rest decimal: "OK 1234 ab 0 0 0 255 66 1 2 X1" gives vendor
  // 0x1234, interface class 255, 2 endpoints and serial X1. Nine fields are required; without the
  // tenth the serial stays empty. The width 256 leaves room for the terminator.
  if (std::sscanf(line.c_str(), "OK %x %x %u %u %u %u %u %u %u %256s", &vid, &pid, &dc, &dsc, &dp, &ic, &isc, &ip,
                  &eps, serial) < 9) {
    SetLastErrorCode(ERROR_GEN_FAILURE);
    return nullptr;
  }
  InterfaceHandle* h = new (std::nothrow) InterfaceHandle();
  if (!h) {
    SetLastErrorCode(ERROR_OUTOFMEMORY);
    return nullptr;
  }
  h->connection = std::move(c);
  h->name = name;
  h->serial = serial;
  // The structures are packed, so sizeof gives the standard descriptor lengths, 18 here and 9 for
  // the interface. Fields not assigned below keep the zero from their initializer.
  h->device.bLength = sizeof h->device;
  h->device.bDescriptorType = 1;
  h->device.bcdUSB = 0x0200;
  h->device.bDeviceClass = static_cast<uint8_t>(dc);
  h->device.bDeviceSubClass = static_cast<uint8_t>(dsc);
  h->device.bDeviceProtocol = static_cast<uint8_t>(dp);
  h->device.bMaxPacketSize0 = 64;
  h->device.idVendor = static_cast<uint16_t>(vid);
  h->device.idProduct = static_cast<uint16_t>(pid);
  h->device.bcdDevice = 0x0100;
  h->device.iSerialNumber = 3;
  h->device.bNumConfigurations = 1;
  h->iface.bLength = sizeof h->iface;
  h->iface.bDescriptorType = 4;
  h->iface.bNumEndpoints = static_cast<uint8_t>(eps);
  h->iface.bInterfaceClass = static_cast<uint8_t>(ic);
  h->iface.bInterfaceSubClass = static_cast<uint8_t>(isc);
  h->iface.bInterfaceProtocol = static_cast<uint8_t>(ip);
  return h;
}

ADBUSB_EXPORT bool ADBAPI_CALL AdbGetInterfaceName(ADBAPIHANDLE adb_interface, void* buffer, uint32_t* size,
                                                   bool ansi) {
  InterfaceHandle* h = As<InterfaceHandle>(adb_interface, Kind::kInterface);
  return h && CopyText(h->name, buffer, size, ansi);
}

ADBUSB_EXPORT bool ADBAPI_CALL AdbGetSerialNumber(ADBAPIHANDLE adb_interface, void* buffer, uint32_t* size,
                                                  bool ansi) {
  InterfaceHandle* h = As<InterfaceHandle>(adb_interface, Kind::kInterface);
  return h && CopyText(h->serial, buffer, size, ansi);
}

ADBUSB_EXPORT bool ADBAPI_CALL AdbGetUsbDeviceDescriptor(ADBAPIHANDLE adb_interface, AdbUsbDeviceDescriptor* desc) {
  InterfaceHandle* h = As<InterfaceHandle>(adb_interface, Kind::kInterface);
  if (!h) return false;
  if (!desc) {
    SetLastErrorCode(ERROR_INVALID_PARAMETER);
    return false;
  }
  *desc = h->device;
  return true;
}

ADBUSB_EXPORT bool ADBAPI_CALL AdbGetUsbInterfaceDescriptor(ADBAPIHANDLE adb_interface,
                                                            AdbUsbInterfaceDescriptor* desc) {
  InterfaceHandle* h = As<InterfaceHandle>(adb_interface, Kind::kInterface);
  if (!h) return false;
  if (!desc) {
    SetLastErrorCode(ERROR_INVALID_PARAMETER);
    return false;
  }
  *desc = h->iface;
  return true;
}

// Makes no contact with the simulator. All endpoints opened from one interface share its buffers
// and its position in the current frame.
static ADBAPIHANDLE OpenEndpoint(ADBAPIHANDLE adb_interface, Kind kind) {
  InterfaceHandle* h = As<InterfaceHandle>(adb_interface, Kind::kInterface);
  if (!h) return nullptr;
  EndpointHandle* e = new (std::nothrow) EndpointHandle(kind);
  if (!e) {
    SetLastErrorCode(ERROR_OUTOFMEMORY);
    return nullptr;
  }
  e->connection = h->connection;
  return e;
}

ADBUSB_EXPORT ADBAPIHANDLE ADBAPI_CALL AdbOpenDefaultBulkReadEndpoint(ADBAPIHANDLE adb_interface, AdbOpenAccessType,
                                                                     AdbOpenSharingMode) {
  return OpenEndpoint(adb_interface, Kind::kReadEp);
}

ADBUSB_EXPORT ADBAPIHANDLE ADBAPI_CALL AdbOpenDefaultBulkWriteEndpoint(ADBAPIHANDLE adb_interface, AdbOpenAccessType,
                                                                      AdbOpenSharingMode) {
  return OpenEndpoint(adb_interface, Kind::kWriteEp);
}

// Common start of a transfer: the endpoint of the right kind, a buffer for a
// non-empty transfer, a phone that has not gone. Clears the count out.
static Connection* TransferConnection(ADBAPIHANDLE endpoint, Kind kind, const void* buffer, uint32_t bytes,
                                      uint32_t* countOut) {
  // The kind must match, so writing to a read endpoint fails with ERROR_INVALID_HANDLE, and in
  // that case the count is left untouched.
  EndpointHandle* e = As<EndpointHandle>(endpoint, kind);
  if (!e) return nullptr;
  if (countOut) *countOut = 0;
  if (!buffer && bytes) {
    SetLastErrorCode(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Connection& c = *e->connection;
  if (c.broken) {
    SetLastErrorCode(kGoneError);
    return nullptr;
  }
  return &c;
}

// Waits for more bytes of a read; on a timeout (error 121) or a closed
// connection (the phone has gone) sets the error and returns false.
static bool FillForRead(Connection& c, uint64_t deadline) {
  const IoResult r = c.Fill(deadline);
  if (r == IoResult::kTimeout) {
    SetLastErrorCode(ERROR_SEM_TIMEOUT);
    return false;
  }
  if (r == IoResult::kClosed) {
    c.broken = true;
    SetLastErrorCode(kGoneError);
    return false;
  }
  return true;
}

ADBUSB_EXPORT bool ADBAPI_CALL AdbReadEndpointSync(ADBAPIHANDLE endpoint, void* buffer, uint32_t bytes_to_read,
                                                   uint32_t* bytes_read, uint32_t timeout_ms) {
  Connection* live = TransferConnection(endpoint, Kind::kReadEp, buffer, bytes_to_read, bytes_read);
  if (!live) return false;
  Connection& c = *live;
  // Pending writes go first because the peer may be waiting for them before it answers. A timeout
  // of 0 becomes the longest one SendAll accepts. The flush and the receive below each get the
  // full timeout.
  if (const uint32_t error = c.Flush(timeout_ms ? timeout_ms : UINT32_MAX)) {
    SetLastErrorCode(error);
    return false;
  }
  const uint64_t deadline = DeadlineFor(timeout_ms);
  // A transfer is one frame (or, for a short buffer, its next part). A
  // timeout keeps whatever has arrived for the next read.
  while (!c.inFrame) {
    if (c.Buffered() >= simwire::kFrameHeader) {
      c.frameLeft = simwire::GetU32(c.in.data() + c.inStart);
      c.inStart += simwire::kFrameHeader;
      // Stays set if the payload times out, so the next read does not take payload bytes for a
      // header.
      c.inFrame = true;
      break;
    }
    if (!FillForRead(c, deadline)) return false;
  }
  // A 100-byte frame read with a 24-byte buffer delivers 24 and leaves frameLeft at 76 for the
  // next read. It never reaches into the following frame.
  const uint32_t want = c.frameLeft < bytes_to_read ? c.frameLeft : bytes_to_read;
  // A transfer larger than the receive buffer gets room for itself (the
  // caller's buffer bounds it).
  if (want > c.in.size()) {
    try {
      // resize keeps the bytes already received, and the indices stay valid even if the storage
      // moves.
      c.in.resize(want);
    } catch (const std::bad_alloc&) {
      SetLastErrorCode(ERROR_OUTOFMEMORY);
      return false;
    }
  }
  // Nothing is delivered until the whole part is here; a timeout returns false with the count at
  // 0.
  while (c.Buffered() < want) {
    if (!FillForRead(c, deadline)) return false;
  }
  if (want) std::memcpy(buffer, c.in.data() + c.inStart, want);
  c.inStart += want;
  c.frameLeft -= want;
  // An empty frame ends here as well, giving a successful read of 0 bytes.
  if (c.frameLeft == 0) c.inFrame = false;
  if (bytes_read) *bytes_read = want;
  return true;
}

// Success means that the frame was gathered or sent, not that the peer has it. A failure to send
// gathered frames shows up in a later read or write.
ADBUSB_EXPORT bool ADBAPI_CALL AdbWriteEndpointSync(ADBAPIHANDLE endpoint, void* buffer, uint32_t bytes_to_write,
                                                    uint32_t* bytes_written, uint32_t timeout_ms) {
  Connection* live = TransferConnection(endpoint, Kind::kWriteEp, buffer, bytes_to_write, bytes_written);
  if (!live) return false;
  Connection& c = *live;
  const uint32_t timeout = timeout_ms ? timeout_ms : UINT32_MAX;
  // Allocated on the first write, so a connection used just for LIST does without it.
  if (c.out.empty()) {
    try {
      c.out.resize(kGatherBytes);
    } catch (const std::bad_alloc&) {
      SetLastErrorCode(ERROR_OUTOFMEMORY);
      return false;
    }
  }
  // 64 * 4096 already equals the capacity, so with headers a flush comes by the 64th such
  // transfer. If it fails, the new frame has not been stored and the count stays 0.
  if (c.outLen + simwire::kFrameHeader + bytes_to_write > c.out.size()) {
    if (const uint32_t error = c.Flush(timeout)) {
      SetLastErrorCode(error);
      return false;
    }
  }
  // Any frame this large also met the condition above, so earlier frames have been sent and the
  // order holds.
  if (simwire::kFrameHeader + static_cast<size_t>(bytes_to_write) > c.out.size()) {
    // Too large to gather: straight to the socket.
    unsigned char header[simwire::kFrameHeader];
    simwire::PutU32(header, bytes_to_write);
    bool sentAny = false;
    const IoResult r = c.socket.SendAll(header, sizeof header, buffer, bytes_to_write, timeout, &sentAny);
    if (r != IoResult::kDone) {
      // Part of a frame on the wire cannot be taken back, and a retry would put a new header in
      // the middle of it.
      if (r == IoResult::kClosed || sentAny) c.broken = true;
      SetLastErrorCode(r == IoResult::kTimeout && !c.broken ? ERROR_SEM_TIMEOUT : kGoneError);
      return false;
    }
  } else {
    simwire::PutU32(c.out.data() + c.outLen, bytes_to_write);
    if (bytes_to_write) std::memcpy(c.out.data() + c.outLen + simwire::kFrameHeader, buffer, bytes_to_write);
    c.outLen += simwire::kFrameHeader + bytes_to_write;
  }
  if (bytes_written) *bytes_written = bytes_to_write;
  return true;
}

ADBUSB_EXPORT bool ADBAPI_CALL AdbCloseHandle(ADBAPIHANDLE handle) {
  Handle* h = static_cast<Handle*>(handle);
  if (!h) {
    SetLastErrorCode(ERROR_INVALID_HANDLE);
    return false;
  }
  // Each case casts to the concrete type so that its strings and its share of the connection are
  // released.
  switch (h->kind) {
    case Kind::kEnum: delete static_cast<EnumHandle*>(h); return true;
    case Kind::kInterface: delete static_cast<InterfaceHandle*>(h); return true;
    case Kind::kReadEp:
    case Kind::kWriteEp: delete static_cast<EndpointHandle*>(h); return true;
  }
  SetLastErrorCode(ERROR_INVALID_HANDLE);
  return false;
}

// Names must match exactly, case included. The caller has to cast the result back to the
// function's own type before calling it.
void* AdbLoopResolve(const char* name) {
  struct Entry {
    const char* name;
    void* fn;
  };
  static const Entry kTable[] = {
      {"AdbEnumInterfaces", reinterpret_cast<void*>(&AdbEnumInterfaces)},
      {"AdbNextInterface", reinterpret_cast<void*>(&AdbNextInterface)},
      {"AdbCreateInterfaceByName", reinterpret_cast<void*>(&AdbCreateInterfaceByName)},
      {"AdbGetInterfaceName", reinterpret_cast<void*>(&AdbGetInterfaceName)},
      {"AdbGetSerialNumber", reinterpret_cast<void*>(&AdbGetSerialNumber)},
      {"AdbGetUsbDeviceDescriptor", reinterpret_cast<void*>(&AdbGetUsbDeviceDescriptor)},
      {"AdbGetUsbInterfaceDescriptor", reinterpret_cast<void*>(&AdbGetUsbInterfaceDescriptor)},
      {"AdbOpenDefaultBulkReadEndpoint", reinterpret_cast<void*>(&AdbOpenDefaultBulkReadEndpoint)},
      {"AdbOpenDefaultBulkWriteEndpoint", reinterpret_cast<void*>(&AdbOpenDefaultBulkWriteEndpoint)},
      {"AdbReadEndpointSync", reinterpret_cast<void*>(&AdbReadEndpointSync)},
      {"AdbWriteEndpointSync", reinterpret_cast<void*>(&AdbWriteEndpointSync)},
      {"AdbCloseHandle", reinterpret_cast<void*>(&AdbCloseHandle)},
  };
  if (!name) return nullptr;
  for (const Entry& e : kTable)
    if (std::strcmp(e.name, name) == 0) return e.fn;
  return nullptr;
}

}  // extern "C"
