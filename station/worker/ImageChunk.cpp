/*
 * Decodes one chunk header from an image in memory, byte by byte, after checking that the header
 * and its payload lie inside the image.
 */
#include "ImageChunk.h"

#include <cstring>

namespace station {
namespace {
uint32_t GetU32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
}  // namespace

bool ReadChunkHeader(const unsigned char* image, uint64_t imageSize, uint64_t offset, ImageChunkHeader* header) {
  if (!image || !header || offset > imageSize) return false;
  const uint64_t left = imageSize - offset;
  if (left < kImageChunkHeaderSize) return false;
  const unsigned char* p = image + offset;
  const uint32_t raw = GetU32(p + 16);
  // left is at least 20 here, so the subtraction cannot wrap. With 120 bytes left, raw may be 100
  // at most.
  if (static_cast<uint64_t>(raw) > left - kImageChunkHeaderSize) return false;
  std::memcpy(header->magic, p, sizeof header->magic);
  header->address = GetU32(p + 8);
  header->zip_size = GetU32(p + 12);
  header->raw_size = raw;
  return true;
}

}  // namespace station
