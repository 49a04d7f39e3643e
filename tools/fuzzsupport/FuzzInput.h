// Reads a fuzz input as a sequence of small values: numbers, flags, texts
// and byte runs. An exhausted input reads as zeros and empty texts, so every
// input is a valid one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzsupport {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : p_(data), left_(size) {}

  size_t left() const { return left_; }
  bool empty() const { return left_ == 0; }

  uint8_t U8() {
    if (!left_) return 0;
    --left_;
    return *p_++;
  }
  uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
  uint32_t U32() { return static_cast<uint32_t>(U16()) | static_cast<uint32_t>(U16()) << 16; }
  bool Bool() { return (U8() & 1) != 0; }
  // A number in 0..max (max < 256 reads one byte).
  uint32_t Below(uint32_t bound) {
    if (bound <= 1) return 0;
    const uint32_t v = bound <= 256 ? U8() : bound <= 65536 ? U16() : U32();
    return v % bound;
  }
  // Up to `n` bytes.
  std::string Bytes(size_t n) {
    if (n > left_) n = left_;
    std::string out(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    left_ -= n;
    return out;
  }
  // The bytes up to the next `stop` byte (dropped) or the end.
  std::string Until(char stop) {
    size_t n = 0;
    while (n < left_ && p_[n] != static_cast<uint8_t>(stop)) ++n;
    std::string out = Bytes(n);
    if (left_) {
      ++p_;
      --left_;
    }
    return out;
  }
  std::string Rest() { return Bytes(left_); }

 private:
  const uint8_t* p_;
  size_t left_;
};

}  // namespace fuzzsupport
