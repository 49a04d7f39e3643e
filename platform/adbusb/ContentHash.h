// A fast 64-bit digest of a byte stream, fed in pieces of any size. The
// phone simulator keeps one per phone over what it flashed; tests compute
// the same over the image they sent. Not cryptographic: it tells a wrong
// byte or a wrong length, not a forgery.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace simwire {

class ContentHash {
 public:
  ContentHash() { Reset(); }

  void Reset() {
    lane_[0] = kSeed0;
    lane_[1] = kSeed1;
    lane_[2] = kSeed2;
    lane_[3] = kSeed3;
    pending_ = 0;
    length_ = 0;
  }

  void Update(const void* data, size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    length_ += size;
    if (pending_) {
      const size_t take = size < kBlock - pending_ ? size : kBlock - pending_;
      std::memcpy(block_ + pending_, p, take);
      pending_ += take;
      p += take;
      size -= take;
      if (pending_ < kBlock) return;
      Mix(block_);
      pending_ = 0;
    }
    while (size >= kBlock) {
      Mix(p);
      p += kBlock;
      size -= kBlock;
    }
    if (size) {
      std::memcpy(block_, p, size);
      pending_ = size;
    }
  }

  uint64_t Digest() const {
    uint64_t h = Rotl(lane_[0], 1) + Rotl(lane_[1], 7) + Rotl(lane_[2], 12) + Rotl(lane_[3], 18);
    for (size_t i = 0; i < pending_; ++i) h = (h ^ block_[i]) * kPrime1;
    h ^= length_;
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
  }

  uint64_t Length() const { return length_; }

 private:
  static constexpr size_t kBlock = 32;
  static constexpr uint64_t kPrime1 = 0x9e3779b185ebca87ull;
  static constexpr uint64_t kPrime2 = 0xc2b2ae3d27d4eb4full;
  static constexpr uint64_t kPrime3 = 0x165667b19e3779f9ull;
  static constexpr uint64_t kSeed0 = 0x243f6a8885a308d3ull;
  static constexpr uint64_t kSeed1 = 0x13198a2e03707344ull;
  static constexpr uint64_t kSeed2 = 0xa4093822299f31d0ull;
  static constexpr uint64_t kSeed3 = 0x082efa98ec4e6c89ull;

  static uint64_t Rotl(uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }
  static uint64_t Load(const unsigned char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  }
  void Mix(const unsigned char* p) {
    for (int i = 0; i < 4; ++i) lane_[i] = Rotl(lane_[i] + Load(p + 8 * i) * kPrime2, 31) * kPrime1;
  }

  uint64_t lane_[4];
  unsigned char block_[kBlock];
  size_t pending_;
  uint64_t length_;
};

}  // namespace simwire
