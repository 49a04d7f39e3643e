// The folding path, the sliced path and the byte-at-a-time definition agree
// for any bytes, at every start alignment, and across any split point.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Crc32.h"

using station::Crc32Bytewise;
using station::Crc32Sliced;
using station::Crc32Update;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  uint32_t start;
  std::memcpy(&start, data, 4);
  const size_t split_seed = static_cast<size_t>(data[4]) << 8 | data[5];
  data += 6;
  size -= 6;
  const size_t split = size ? split_seed % (size + 1) : 0;

  const uint32_t want = Crc32Bytewise(data, size, start);
  std::vector<uint8_t> room(size + 16);
  for (size_t align = 0; align < 16; ++align) {
    uint8_t* p = room.data() + align;
    std::memcpy(p, data, size);
    if (Crc32Sliced(p, size, start) != want) std::abort();
    if (Crc32Update(p, size, start) != want) std::abort();
    const uint32_t head = Crc32Update(p, split, start);
    if (Crc32Update(p + split, size - split, head) != want) std::abort();
    const uint32_t head_sliced = Crc32Sliced(p, split, start);
    if (Crc32Sliced(p + split, size - split, head_sliced) != want) std::abort();
  }
  return 0;
}
