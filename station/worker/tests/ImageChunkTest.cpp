// Reading a chunk header: only a header that is whole and whose payload fits
// in the image is read, in 64-bit arithmetic.
#include "ImageChunk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using station::ImageChunkHeader;
using station::ReadChunkHeader;

namespace {

// Writes 20 bytes: "raw" padded with NULs to 8, then the three values at offsets 8, 12 and 16,
// lowest byte first.
void PutHeader(unsigned char* p, uint32_t address, uint32_t zip, uint32_t raw) {
  std::memset(p, 0, 8);
  std::memcpy(p, "raw", 3);
  const uint32_t v[3] = {address, zip, raw};
  for (int k = 0; k < 3; ++k)
    for (int b = 0; b < 4; ++b) p[8 + 4 * k + b] = static_cast<unsigned char>(v[k] >> (8 * b));
}

TEST(ImageChunk, FieldsAreLittleEndian) {
  std::vector<unsigned char> image(20 + 3);
  // The bytes differ from each other, so a wrong byte order or two swapped fields would show.
  PutHeader(image.data(), 0x11223344, 0x55667788, 3);
  ImageChunkHeader h;
  ASSERT_TRUE(ReadChunkHeader(image.data(), image.size(), 0, &h));
  EXPECT_EQ(std::memcmp(h.magic, "raw\0\0\0\0\0", 8), 0);
  EXPECT_EQ(h.address, 0x11223344u);
  EXPECT_EQ(h.zip_size, 0x55667788u);
  EXPECT_EQ(h.raw_size, 3u);
}

// The cases sit on both sides of each limit. In 120 bytes a payload of 100 fits and 101 does not.
// 0xFFFFFFEC + 20 is 2^32, which in 32 bits would become 0 and seem to fit.
TEST(ImageChunk, OnlyWholeChunksInsideTheImage) {
  struct Case {
    const char* what;
    uint64_t imageSize;
    uint64_t offset;
    uint32_t raw;
    bool ok;
  } cases[] = {
      {"payload ends at the image end", 120, 0, 100, true},
      {"header only, raw 0", 20, 0, 0, true},
      {"payload one byte too long", 120, 0, 101, false},
      {"19 bytes left", 139, 120, 0, false},
      {"nothing left", 120, 120, 0, false},
      {"offset past the end", 120, 121, 0, false},
      {"raw 0xFFFFFFFF does not wrap", 120, 0, 0xFFFFFFFFu, false},
      {"raw 0xFFFFFFEC + 20 wraps 32 bits to 0", 120, 0, 0xFFFFFFECu, false},
      {"second chunk fits exactly", 140, 120, 0, true},
  };
  for (const Case& c : cases) {
    // Exactly imageSize bytes, so a read beyond the image is a sanitizer error.
    std::vector<unsigned char> image(c.imageSize);
    // Where fewer than 20 bytes remain, no header is written, since PutHeader itself would run
    // past the vector; the bytes there stay 0.
    if (c.offset + 20 <= c.imageSize) PutHeader(image.data() + c.offset, 7, 0, c.raw);
    ImageChunkHeader h = {};
    EXPECT_EQ(ReadChunkHeader(image.data(), c.imageSize, c.offset, &h), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(h.raw_size, c.raw) << c.what;
    }
  }
}

}  // namespace
