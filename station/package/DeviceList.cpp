#include "DeviceList.h"

#include <cstring>
#include <string>

namespace station {

namespace {
uint16_t g_vid;
uint16_t g_pid;

// Four characters after the first `tag`, most significant first; digits
// by value, anything else by code - 87 (so 'a'..'f' are 10..15).
uint16_t HexAfter(const char* text, const char* tag) {
  const char* at = std::strstr(text, tag);
  if (!at) return 0;
  const char* digits = at + std::strlen(tag);
  if (strnlen(digits, 4) < 4) return 0;
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    const int c = static_cast<unsigned char>(digits[i]);
    const int v = (c >= '0' && c <= '9') ? c - '0' : c - 87;
    value += v * (1 << (4 * (3 - i)));
  }
  return static_cast<uint16_t>(value);
}
}  // namespace

int ParseDeviceList(const unsigned char* text, uint32_t length) {
  if (!text || length == 0) return 0;
  // A NUL-ended copy keeps every search inside the text.
  const std::string copy(reinterpret_cast<const char*>(text), length);
  g_vid = HexAfter(copy.c_str(), "Vid_");
  g_pid = HexAfter(copy.c_str(), "Pid_");
  return 1;
}

uint16_t DeviceListVid() { return g_vid; }
uint16_t DeviceListPid() { return g_pid; }

}  // namespace station
