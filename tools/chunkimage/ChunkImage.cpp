/*
 * Makes and checks chunked images. Read alternates between a header laid out by StartChunk and
 * payload cut from a seeded word stream, while left_ counts down the bytes still owed.
 * MakeChunkImage and WriteChunkImage drain one generator into memory or a file. ParseChunkImage
 * walks the result by its size fields alone and ignores magic, address and payload.
 */
#include "ChunkImage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace chunkimage {

namespace {
void PutLe32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t GetLe32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
}  // namespace

// The 2 GiB cap keeps raw_size within 32 bits even when a chunk absorbs up to 19 extra bytes. An
// invalid generator starts with left_ at 0, so Read returns 0 at once.
ChunkImageGenerator::ChunkImageGenerator(uint64_t total, uint32_t chunkPayload, uint64_t seed)
    : valid_(total >= kHeaderSize && chunkPayload > 0 && chunkPayload <= 0x80000000u),
      left_(valid_ ? total : 0),
      chunk_(chunkPayload),
      rng_(seed) {}

// splitmix64: small, fast, and the same on every platform.
uint64_t ChunkImageGenerator::NextWord() {
  uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void ChunkImageGenerator::StartChunk() {
  const uint64_t rest = left_ - kHeaderSize;
  uint64_t raw = std::min<uint64_t>(chunk_, rest);
  // With total 1083 and chunk 512, the second chunk sees rest 531; taking 512 would strand 19
  // bytes, so raw becomes 531. This leaves left_ at 0 or at least 20 after each chunk, so the
  // subtraction above cannot wrap.
  if (rest - raw < kHeaderSize) raw = rest;
  std::memset(header_, 0, sizeof header_);
  std::memcpy(header_, "raw", 3);
  PutLe32(header_ + 8, static_cast<uint32_t>(address_));
  PutLe32(header_ + 12, 0);
  PutLe32(header_ + 16, static_cast<uint32_t>(raw));
  headerPos_ = 0;
  payloadLeft_ = raw;
  address_ += raw;
}

size_t ChunkImageGenerator::Read(unsigned char* out, size_t n) {
  size_t done = 0;
  while (done < n && left_ > 0) {
    // The members' initial values meet this condition too, so the first Read starts the first
    // chunk.
    if (headerPos_ == kHeaderSize && payloadLeft_ == 0) StartChunk();
    if (headerPos_ < kHeaderSize) {
      const size_t k = std::min(n - done, kHeaderSize - headerPos_);
      std::memcpy(out + done, header_ + headerPos_, k);
      headerPos_ += k;
      done += k;
      left_ -= k;
      continue;
    }
    size_t k = static_cast<size_t>(std::min<uint64_t>(n - done, payloadLeft_));
    payloadLeft_ -= k;
    left_ -= k;
    while (k > 0) {
      // An unfinished word carries over to the next chunk or call, so the bytes do not depend on
      // how the reads are split.
      if (wordPos_ == 8) {
        word_ = NextWord();
        wordPos_ = 0;
      }
      out[done++] = static_cast<unsigned char>(word_ >> (8 * wordPos_++));
      --k;
    }
  }
  return done;
}

std::vector<unsigned char> MakeChunkImage(uint64_t total, uint32_t chunkPayload, uint64_t seed) {
  ChunkImageGenerator g(total, chunkPayload, seed);
  if (!g.valid()) return {};
  std::vector<unsigned char> image(static_cast<size_t>(total));
  g.Read(image.data(), image.size());
  return image;
}

std::string WriteChunkImage(std::FILE* out, uint64_t total, uint32_t chunkPayload, uint64_t seed) {
  ChunkImageGenerator g(total, chunkPayload, seed);
  if (!g.valid()) return "total size must hold one 20-byte header, chunk size 1 byte to 2 GiB";
  std::vector<unsigned char> buf(1 << 20);
  for (;;) {
    const size_t n = g.Read(buf.data(), buf.size());
    if (n == 0) return {};
    // Buffered bytes can still fail later, so the caller must check fclose as well.
    if (std::fwrite(buf.data(), 1, n, out) != n) return std::string("write failed: ") + std::strerror(errno);
  }
}

bool ParseChunkImage(const unsigned char* image, uint64_t size, std::vector<ChunkInfo>* chunks) {
  if (chunks) chunks->clear();
  uint64_t at = 0;
  while (at < size) {
    if (size - at < kHeaderSize) return false;
    const unsigned char* h = image + at;
    const ChunkInfo c{GetLe32(h + 8), GetLe32(h + 12), GetLe32(h + 16), at};
    // Subtracting from size, which the check above keeps from wrapping, avoids an overflowing sum.
    // On failure, chunks keeps the entries before the bad one.
    if (size - at - kHeaderSize < c.rawSize) return false;
    if (chunks) chunks->push_back(c);
    at += kHeaderSize + c.rawSize;
  }
  return true;
}

}  // namespace chunkimage
