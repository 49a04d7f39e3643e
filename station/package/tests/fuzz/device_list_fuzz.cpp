// ParseDeviceList on arbitrary text.
// Property: 1 for any non-empty text and 0 (ids untouched) for an empty one;
// each id is the four characters after the first tag in the text up to its
// first NUL, read by the list's digit rule, and 0 when the tag or its four
// characters are missing. Nothing outside the text is read (the input is
// passed in a buffer of exactly its size).
#include "DeviceList.h"
#include "FuzzCheck.h"

#include <cstring>
#include <string>

using namespace station;

namespace {

uint16_t IdAfter(const std::string& text, const char* tag) {
  const size_t at = text.find(tag);
  if (at == std::string::npos || text.size() - at - 4 < 4) return 0;
  int value = 0;
  for (size_t i = 0; i < 4; ++i) {
    const int c = static_cast<unsigned char>(text[at + 4 + i]);
    value = value * 16 + ((c >= '0' && c <= '9') ? c - '0' : c - 87);
  }
  return static_cast<uint16_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint16_t vidBefore = DeviceListVid();
  const uint16_t pidBefore = DeviceListPid();
  const int r = ParseDeviceList(data, static_cast<uint32_t>(size));
  if (size == 0) {
    FUZZ_CHECK(r == 0, "an empty list is refused");
    FUZZ_CHECK(DeviceListVid() == vidBefore && DeviceListPid() == pidBefore, "a refused list changes no id");
    return 0;
  }
  FUZZ_CHECK(r == 1, "any text is taken");
  const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  FUZZ_CHECK(DeviceListVid() == IdAfter(text, "Vid_"), "the vendor id follows the first Vid_");
  FUZZ_CHECK(DeviceListPid() == IdAfter(text, "Pid_"), "the product id follows the first Pid_");
  FUZZ_CHECK(ParseDeviceList(nullptr, static_cast<uint32_t>(size)) == 0, "no text is refused");
  return 0;
}
