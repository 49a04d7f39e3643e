// Storage images for tests and benchmarks: chunks of a 20-byte header
// ("raw", address, zip_size 0, raw_size) and pseudo-random payload, and the
// walk that sends them the way a station worker does.
#pragma once

#include "ContentHash.h"
#include "SimWire.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace phonesim {

inline std::vector<unsigned char> MakeImage(const std::vector<uint32_t>& payloadSizes, uint32_t seed) {
  size_t total = 0;
  for (uint32_t s : payloadSizes) total += 20 + s;
  std::vector<unsigned char> image(total);
  unsigned char* p = image.data();
  uint32_t address = 0x1000;
  uint64_t x = seed * 0x9e3779b97f4a7c15ull + 1;
  for (uint32_t s : payloadSizes) {
    std::memset(p, 0, 8);
    std::memcpy(p, "raw", 3);
    simwire::PutU32(p + 8, address);
    simwire::PutU32(p + 12, 0);
    simwire::PutU32(p + 16, s);
    p += 20;
    for (uint32_t i = 0; i < s; i += 8) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      const uint32_t n = s - i < 8 ? s - i : 8;
      std::memcpy(p + i, &x, n);
    }
    p += s;
    address += s / 512 + 1;
  }
  return image;
}

inline uint64_t ImageDigest(const std::vector<unsigned char>& image) {
  simwire::ContentHash h;
  h.Update(image.data(), image.size());
  return h.Digest();
}

// Calls send(chunk, length) for each whole chunk, header included; stops at
// the first non-zero result and returns it.
template <typename Send>
int WalkChunks(const std::vector<unsigned char>& image, Send send) {
  size_t at = 0;
  while (at + 20 <= image.size()) {
    const uint32_t raw = simwire::GetU32(image.data() + at + 16);
    const size_t length = 20 + static_cast<size_t>(raw);
    if (at + length > image.size()) return -1;
    const int r = send(image.data() + at, static_cast<uint32_t>(length));
    if (r != 0) return r;
    at += length;
  }
  return 0;
}

}  // namespace phonesim
