// Our stand-in USB library reading what the phone simulator sends, from a
// server on 127.0.0.1 that sends what the input says.
// Input: a mode byte, then for an enumeration the server's bytes; for an
// opened interface a plan of writes and reads, then the server's bytes as
// they stand or frames described by length and filler (so that frames
// larger than the input can be sent).
// Properties:
// - an enumeration succeeds exactly when an "END" line comes (no line longer
//   than 2048 bytes before it, however the bytes arrive), and lists exactly the "IF " lines before it,
//   in order; each name comes back whole through the size protocol (too small
//   a buffer gives the size needed), and no byte is written past a buffer;
// - opening takes the "OK" line's fields into the descriptors and the serial
//   number, and refuses an "ERR" line with its code;
// - a read gives the next part of the current bulk-in frame, never more than
//   asked and never across frames, in order; once the stream ends inside a
//   frame every later transfer fails; every write reaches the simulator as
//   one frame, in order, before the first read.
#include "AdbLoopClient.h"
#include "AdbUsbErrors.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "LoopbackServer.h"
#include "SimWire.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Peer {
  std::mutex lock;
  std::string reply;
  std::string request;  // the line
  std::string received;  // everything after it
};
Peer g_peer;
std::unique_ptr<fuzzsupport::LoopbackServer> g_server;
AdbUsbApi g_api;

void Serve(int socket) {
  std::string reply;
  {
    std::lock_guard<std::mutex> hold(g_peer.lock);
    reply = g_peer.reply;
  }
  const std::string line = fuzzsupport::ReceiveThrough(socket, "\n", 4096);
  fuzzsupport::SendAll(socket, reply.data(), reply.size());
  shutdown(socket, SHUT_WR);
  std::string rest;
  char buf[65536];
  for (;;) {
    const ssize_t n = recv(socket, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    rest.append(buf, static_cast<size_t>(n));
  }
  std::lock_guard<std::mutex> hold(g_peer.lock);
  g_peer.request = line;
  g_peer.received = rest;
}

const uint32_t kReadSizes[] = {1, 3, 4, 63, 64, 65, 4096, 70000, 300000};

std::string CText(const std::string& s) { return s.substr(0, s.find('\0')); }

void Enumerate(fuzzsupport::FuzzInput& in) {
  const uint32_t room = 20 + in.U8() * 4;  // record size offered first
  const std::string reply = in.Rest();
  {
    std::lock_guard<std::mutex> hold(g_peer.lock);
    g_peer.reply = reply;
  }
  static const AdbGuid kAndroid = ADB_ANDROID_USB_CLASS_ID_INIT;
  ADBAPIHANDLE e = g_api.AdbEnumInterfaces(kAndroid, true, true, true);
  g_server->WaitIdle();

  // What the lines say.
  bool ends = false;
  std::vector<std::string> names;
  for (size_t at = 0; at < reply.size();) {
    const size_t nl = reply.find('\n', at);
    if (nl == std::string::npos || nl - at > simwire::kMaxLine) break;
    const std::string line = reply.substr(at, nl - at);
    at = nl + 1;
    if (line == "END") {
      ends = true;
      break;
    }
    if (line.compare(0, 3, "IF ") == 0) names.push_back(line.substr(3));
  }
  FUZZ_CHECK((e != nullptr) == ends, "an enumeration succeeds exactly when END comes");
  if (!e) {
    FUZZ_CHECK(adbusb::LastError() == ERROR_GEN_FAILURE, "a failed enumeration says why");
    return;
  }
  for (const std::string& name : names) {
    const uint32_t need = static_cast<uint32_t>(20 + (name.size() + 1) * 2);
    uint32_t size = room;
    std::unique_ptr<unsigned char[]> small(new unsigned char[room]);
    if (room < need) {
      FUZZ_CHECK(!g_api.AdbNextInterface(e, reinterpret_cast<AdbInterfaceInfo*>(small.get()), &size) &&
                     adbusb::LastError() == ERROR_INSUFFICIENT_BUFFER && size == need,
                 "too small a record gives the size needed");
    }
    std::unique_ptr<unsigned char[]> record(new unsigned char[need]);
    size = need;
    FUZZ_CHECK(g_api.AdbNextInterface(e, reinterpret_cast<AdbInterfaceInfo*>(record.get()), &size) && size == need,
               "a record of the size needed is filled");
    const AdbWideChar* wide = reinterpret_cast<AdbInterfaceInfo*>(record.get())->device_name;
    std::string back;
    for (size_t i = 0; i < name.size(); ++i) back.push_back(static_cast<char>(wide[i]));
    FUZZ_CHECK(back == name && wide[name.size()] == 0, "each name comes back whole");
  }
  uint32_t size = 4096;
  std::vector<unsigned char> after(size);
  FUZZ_CHECK(!g_api.AdbNextInterface(e, reinterpret_cast<AdbInterfaceInfo*>(after.data()), &size) &&
                 adbusb::LastError() == ERROR_NO_MORE_ITEMS,
             "the listed interfaces and no more");
  g_api.AdbCloseHandle(e);
}

// The bulk-in side as the frames say: the next part of the current frame.
struct FrameModel {
  std::string stream;
  size_t at = 0;
  uint64_t left = 0;
  bool inFrame = false;
  bool broken = false;
  // The bytes a read of `n` gives, or false when it fails.
  bool Read(uint32_t n, std::string* out) {
    if (broken) return false;
    if (!inFrame) {
      if (stream.size() - at < 4) return broken = true, false;
      left = simwire::GetU32(reinterpret_cast<const unsigned char*>(stream.data() + at));
      at += 4;
      inFrame = true;
    }
    const uint64_t want = left < n ? left : n;
    if (stream.size() - at < want) return broken = true, false;
    *out = stream.substr(at, want);
    at += want;
    left -= want;
    if (left == 0) inFrame = false;
    return true;
  }
};

void Open(fuzzsupport::FuzzInput& in) {
  const uint8_t writes = in.U8() % 4;
  std::vector<std::string> written;
  for (uint8_t i = 0; i < writes; ++i) written.push_back(std::string(in.U8(), static_cast<char>('a' + i)));
  std::vector<uint32_t> reads;
  for (uint8_t n = in.U8() % 8; n > 0; --n) reads.push_back(kReadSizes[in.U8() % 9]);
  std::string reply;
  if (in.Bool()) {
    reply = in.Until('\n') + "\n";
    for (uint8_t n = in.U8() % 6; n > 0 && !in.empty(); --n) {
      const uint8_t kind = in.U8();
      const uint32_t length = kind & 1 ? in.U16() * 8u : in.U8();
      unsigned char h[4];
      simwire::PutU32(h, length);
      reply.append(reinterpret_cast<char*>(h), 4);
      reply.append(length, static_cast<char>(kind));
    }
    reply += in.Rest();
  } else {
    reply = in.Rest();
  }
  {
    std::lock_guard<std::mutex> hold(g_peer.lock);
    g_peer.reply = reply;
  }

  const char kName[] = "\\\\?\\usb#vid_2b4c&pid_1e0a#FUZZ#{f72fe0d4-cbcb-407d-8814-9ed673d0dd6b}";
  AdbWideChar wide[sizeof kName];
  for (size_t i = 0; i < sizeof kName; ++i) wide[i] = static_cast<unsigned char>(kName[i]);
  ADBAPIHANDLE h = g_api.AdbCreateInterfaceByName(wide);

  const size_t nl = reply.find('\n');
  const std::string line = nl == std::string::npos || nl > simwire::kMaxLine ? "" : reply.substr(0, nl);
  unsigned f[9] = {};
  char serial[257] = {};
  const bool ok = line.compare(0, 4, "ERR ") != 0 &&
                  std::sscanf(CText(line).c_str(), "OK %x %x %u %u %u %u %u %u %u %256s", &f[0], &f[1], &f[2], &f[3],
                              &f[4], &f[5], &f[6], &f[7], &f[8], serial) >= 9;
  FUZZ_CHECK((h != nullptr) == ok, "an interface opens exactly on an OK line");
  if (!h) {
    g_server->WaitIdle();
    if (line.compare(0, 4, "ERR ") == 0) {
      const unsigned long code = std::strtoul(CText(line).c_str() + 4, nullptr, 10);
      FUZZ_CHECK(adbusb::LastError() == (code ? static_cast<uint32_t>(code) : 31u), "ERR gives its code");
    }
    return;
  }
  AdbUsbDeviceDescriptor d;
  AdbUsbInterfaceDescriptor i;
  FUZZ_CHECK(g_api.AdbGetUsbDeviceDescriptor(h, &d) && g_api.AdbGetUsbInterfaceDescriptor(h, &i), "descriptors");
  FUZZ_CHECK(d.idVendor == static_cast<uint16_t>(f[0]) && d.idProduct == static_cast<uint16_t>(f[1]) &&
                 d.bDeviceClass == static_cast<uint8_t>(f[2]) && i.bInterfaceClass == static_cast<uint8_t>(f[5]) &&
                 i.bNumEndpoints == static_cast<uint8_t>(f[8]),
             "the descriptors hold the OK line's fields");
  char got[300];
  uint32_t size = sizeof got;
  FUZZ_CHECK(g_api.AdbGetSerialNumber(h, got, &size, true) && std::string(got) == serial, "the serial number");

  ADBAPIHANDLE r = g_api.AdbOpenDefaultBulkReadEndpoint(h, AdbOpenAccessTypeReadWrite, AdbOpenSharingModeReadWrite);
  ADBAPIHANDLE w = g_api.AdbOpenDefaultBulkWriteEndpoint(h, AdbOpenAccessTypeReadWrite, AdbOpenSharingModeReadWrite);
  for (std::string& bytes : written) {
    uint32_t n = 0;
    FUZZ_CHECK(g_api.AdbWriteEndpointSync(w, &bytes[0], static_cast<uint32_t>(bytes.size()), &n, 1000) &&
                   n == bytes.size(),
               "a write to a live phone goes through");
  }
  FrameModel model;
  model.stream = reply.substr(nl + 1);
  for (uint32_t n : reads) {
    std::vector<unsigned char> buffer(n);
    uint32_t count = 0xFFFFFFFFu;
    const bool read = g_api.AdbReadEndpointSync(r, buffer.data(), n, &count, 1000);
    std::string want;
    const bool expected = model.Read(n, &want);
    FUZZ_CHECK(read == expected, "a read succeeds exactly while the frame is there");
    if (read)
      FUZZ_CHECK(count == want.size() && std::memcmp(buffer.data(), want.data(), count) == 0,
                 "a read gives the next part of the current frame");
  }
  g_api.AdbCloseHandle(r);
  g_api.AdbCloseHandle(w);
  g_api.AdbCloseHandle(h);
  g_server->WaitIdle();

  std::string frames;
  for (const std::string& bytes : written) {
    unsigned char head[4];
    simwire::PutU32(head, static_cast<uint32_t>(bytes.size()));
    frames.append(reinterpret_cast<char*>(head), 4);
    frames += bytes;
  }
  std::lock_guard<std::mutex> hold(g_peer.lock);
  FUZZ_CHECK(g_peer.request == std::string("OPEN ") + kName + "\n", "the OPEN line names the interface");
  FUZZ_CHECK(g_peer.received == frames, "every write is one frame, in order");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_server.reset(new fuzzsupport::LoopbackServer(Serve));
  setenv(simwire::kAddressVariable, g_server->address().c_str(), 1);
  void** table = reinterpret_cast<void**>(&g_api);
  static const char* const kNames[ADB_USB_API_FUNCTION_COUNT] = ADB_USB_API_NAMES;
  for (int i = 0; i < ADB_USB_API_FUNCTION_COUNT; ++i) table[i] = AdbLoopResolve(kNames[i]);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::FuzzInput in(data, size);
  if (in.U8() & 1)
    Open(in);
  else
    Enumerate(in);
  std::lock_guard<std::mutex> hold(g_peer.lock);
  std::string().swap(g_peer.reply);
  std::string().swap(g_peer.request);
  std::string().swap(g_peer.received);
  return 0;
}
