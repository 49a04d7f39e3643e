// Test storage images: a stream of chunks, each a 20-byte header (magic
// "raw" NUL-filled to 8 bytes, u32 address, u32 zip_size 0, u32 raw_size,
// little-endian) and raw_size payload bytes. The payload is a seeded
// pseudo-random stream, so a test can make the same image again and
// compare what reached a phone byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace chunkimage {

constexpr size_t kHeaderSize = 20;

struct ChunkInfo {
  uint32_t address;  // running payload offset in bytes
  uint32_t zipSize;
  uint32_t rawSize;
  uint64_t offset;  // of the header in the image
};

// Produces an image of exactly `total` bytes, chunk payloads of
// `chunkPayload` bytes; the last chunk takes what remains (a rest too small
// for a header of its own goes to the chunk before it).
class ChunkImageGenerator {
 public:
  ChunkImageGenerator(uint64_t total, uint32_t chunkPayload, uint64_t seed);
  // False when no image can be made: total below one header, a payload of
  // 0, or more than 2 GiB per chunk.
  bool valid() const { return valid_; }
  // Next bytes of the image; 0 at the end.
  size_t Read(unsigned char* out, size_t n);

 private:
  void StartChunk();
  uint64_t NextWord();

  bool valid_;
  uint64_t left_;
  uint32_t chunk_;
  uint64_t rng_;
  unsigned char header_[kHeaderSize] = {};
  size_t headerPos_ = kHeaderSize;
  uint64_t payloadLeft_ = 0;
  uint64_t address_ = 0;
  uint64_t word_ = 0;
  unsigned wordPos_ = 8;
};

// The whole image in memory (for small test images).
std::vector<unsigned char> MakeChunkImage(uint64_t total, uint32_t chunkPayload, uint64_t seed);

// Writes the image to `out`; empty string on success, else the reason.
std::string WriteChunkImage(std::FILE* out, uint64_t total, uint32_t chunkPayload, uint64_t seed);

// Walks the chunk headers of an image; false when a chunk does not end
// inside it or the chunks do not tile it exactly.
bool ParseChunkImage(const unsigned char* image, uint64_t size, std::vector<ChunkInfo>* chunks);

}  // namespace chunkimage
