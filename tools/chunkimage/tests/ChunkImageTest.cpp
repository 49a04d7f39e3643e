/*
 * Plays the generator and the parser against each other: images of hand-computed sizes must parse
 * into the expected chunks, the bytes must depend on the arguments and not on the read sizes, and
 * images whose sizes do not add up must be refused.
 */
#include "ChunkImage.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace chunkimage;

namespace {

TEST(ChunkImage, ChunksTileTheImageExactly) {
  struct Case {
    uint64_t total;
    uint32_t chunk;
    size_t chunks;
    uint32_t lastRaw;
  };
  const Case cases[] = {
      {20 + 512, 512, 1, 512},                   // one full chunk
      {3 * (20 + 512), 512, 3, 512},             // whole chunks
      {2 * (20 + 512) + 20 + 7, 512, 3, 7},      // short last chunk
      {2 * (20 + 512) + 19, 512, 2, 512 + 19},   // rest too small for a header: absorbed
      {20, 512, 1, 0},                           // header only
      {20 + 100, 4096, 1, 100},                  // image smaller than a chunk
  };
  for (const auto& c : cases) {
    const std::vector<unsigned char> image = MakeChunkImage(c.total, c.chunk, 1);
    ASSERT_EQ(image.size(), c.total);
    std::vector<ChunkInfo> chunks;
    ASSERT_TRUE(ParseChunkImage(image.data(), image.size(), &chunks)) << c.total;
    // Stops the test on a wrong count, so back() below is not called on an empty list.
    ASSERT_EQ(chunks.size(), c.chunks) << c.total;
    EXPECT_EQ(chunks.back().rawSize, c.lastRaw) << c.total;
    uint32_t address = 0;
    for (const auto& ch : chunks) {
      const unsigned char* h = image.data() + ch.offset;
      EXPECT_EQ(0, std::memcmp(h, "raw\0\0\0\0\0", 8));
      EXPECT_EQ(ch.zipSize, 0u);
      // Addresses count payload only, without headers: three 512-byte chunks sit at 0, 512 and
      // 1024.
      EXPECT_EQ(ch.address, address);
      address += ch.rawSize;
    }
  }
  EXPECT_TRUE(MakeChunkImage(19, 512, 1).empty());
  EXPECT_TRUE(MakeChunkImage(1000, 0, 1).empty());
}

TEST(ChunkImage, SameSeedSameBytesInAnyPieces) {
  const std::vector<unsigned char> a = MakeChunkImage(10000, 1000, 42);
  EXPECT_EQ(a, MakeChunkImage(10000, 1000, 42));
  EXPECT_NE(a, MakeChunkImage(10000, 1000, 43));
  ChunkImageGenerator g(10000, 1000, 42);
  std::vector<unsigned char> pieces;
  unsigned char buf[128];
  // Steps run 1, 4, 7 and so on, wrapping at 97 and staying within 99, so they fit buf and split
  // headers and words at shifting places. A step is never 0, so a zero return means the end.
  for (size_t step = 1;; step = step % 97 + 3) {
    const size_t n = g.Read(buf, step);
    if (n == 0) break;
    pieces.insert(pieces.end(), buf, buf + n);
  }
  EXPECT_EQ(pieces, a);
}

TEST(ChunkImage, ParseRejectsChunksThatOverrun) {
  std::vector<unsigned char> image = MakeChunkImage(2 * (20 + 64), 64, 3);
  // The second chunk then has 63 payload bytes left for a raw_size of 64.
  EXPECT_FALSE(ParseChunkImage(image.data(), image.size() - 1, nullptr));
  // The walk now looks for the second header at 85 instead of 84.
  image[16] = 65;  // first raw_size one too big
  EXPECT_FALSE(ParseChunkImage(image.data(), image.size(), nullptr));
}

}  // namespace
