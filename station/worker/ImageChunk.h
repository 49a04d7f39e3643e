// The storage image "zip.img": a plain sequence of chunks, each a 20-byte
// header and raw_size payload bytes (little-endian). The station only reads
// the headers; every chunk goes to the phone whole.
#pragma once

#include <cstdint>

namespace station {

constexpr uint32_t kImageChunkHeaderSize = 20;

struct ImageChunkHeader {
  char magic[8];  // text, NUL-filled; "raw"
  uint32_t address;
  uint32_t zip_size;
  uint32_t raw_size;
};

// Reads the header at `offset` of an image of `imageSize` bytes. False, with
// nothing read, unless a whole header remains and 20 + raw_size fits in the
// image from there (64-bit arithmetic).
bool ReadChunkHeader(const unsigned char* image, uint64_t imageSize, uint64_t offset, ImageChunkHeader* header);

}  // namespace station
