// Slicing-by-8 tables of the reflected CRC-32, built at compile time.
#pragma once

#include <cstdint>

namespace station {
namespace crc32_detail {

struct Tables {
  uint32_t t[8][256];
  constexpr Tables() : t{} {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; ++n)
      for (int s = 1; s < 8; ++s) t[s][n] = (t[s - 1][n] >> 8) ^ t[0][t[s - 1][n] & 0xFFu];
  }
};

extern const Tables kTables;

}  // namespace crc32_detail
}  // namespace station
