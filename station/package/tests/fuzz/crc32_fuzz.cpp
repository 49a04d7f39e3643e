// Every CRC path this machine has (256-bit and 128-bit folding, the sliced
// tables) and the byte-at-a-time definition agree for any bytes, at every
// start alignment, and across any split point; Crc32Update gives the same;
// an entry name's key is the CRC of its bytes from the package start value.
#include "Crc32.h"
#include "FuzzCheck.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using station::Crc32Bytewise;
using station::Crc32OnPath;
using station::Crc32Path;
using station::Crc32PathAvailable;
using station::Crc32Update;
using station::kCrc32Paths;
using station::kPackageCrcStart;
using station::NameKey;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  uint32_t start;
  std::memcpy(&start, data, 4);
  const size_t split_seed = static_cast<size_t>(data[4]) << 8 | data[5];
  data += 6;
  size -= 6;
  const size_t split = size ? split_seed % (size + 1) : 0;

  const uint32_t want = Crc32Bytewise(data, size, start);
  std::vector<uint8_t> room(size + 32);
  for (size_t align = 0; align < 32; ++align) {
    uint8_t* p = room.data() + align;
    std::memcpy(p, data, size);
    FUZZ_CHECK(Crc32Update(p, size, start) == want, "dispatching path");
    for (Crc32Path path : kCrc32Paths) {
      if (!Crc32PathAvailable(path)) continue;
      FUZZ_CHECK(Crc32OnPath(path, p, size, start) == want, "one path");
      const uint32_t head = Crc32OnPath(path, p, split, start);
      FUZZ_CHECK(Crc32OnPath(path, p + split, size - split, head) == want, "one path across a split");
    }
  }
  FUZZ_CHECK(Crc32Update(nullptr, size, start) == 0, "no buffer gives 0");
  const std::string name(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  FUZZ_CHECK(NameKey(name.c_str()) == Crc32Bytewise(name.data(), name.size(), kPackageCrcStart),
             "a name's key is the CRC of its bytes");
  return 0;
}
