// The loopback wire between our stand-in USB library and the phone
// simulator (tools/phonesim), over TCP on 127.0.0.1.
//
// A connection starts with one text line from the library:
//   "LIST\n"        -> "IF <interface name>\n" per plugged phone, "END\n", close
//   "OPEN <name>\n" -> "ERR <windows error>\n" and close, or
//                      "OK <vid> <pid> <dev class> <dev subclass> <dev protocol>
//                       <if class> <if subclass> <if protocol> <endpoints> <serial>\n"
//                      (vid and pid in hex, the rest decimal; one line)
// After "OK" the connection carries bulk transfers as frames, each a
// little-endian u32 byte count and the bytes: library->phone frames are
// bulk-out writes, phone->library frames are bulk-in transfers. The phone
// simply closes the connection when it is unplugged.
#pragma once

#include <cstdint>

namespace simwire {

// Environment variable with "host:port" of the simulator's device port.
constexpr const char* kAddressVariable = "QN_ADBSIM";
constexpr const char* kDefaultAddress = "127.0.0.1:5137";
// Environment variable with "host:port" of its control port.
constexpr const char* kControlVariable = "QN_PHONESIM_CONTROL";
constexpr const char* kDefaultControl = "127.0.0.1:5138";

// Longest text line of the wire, its line end not counted.
constexpr uint32_t kMaxLine = 2048;
constexpr uint32_t kFrameHeader = 4;

inline void PutU32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

inline uint32_t GetU32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace simwire
