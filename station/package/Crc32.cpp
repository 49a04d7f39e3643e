/*
 * Computes a 32-bit CRC, low bit first, by three methods meant to agree: one byte at a time, eight
 * bytes at a time through tables, and carry-less multiplication. The inner functions work on the
 * raw register; the public ones invert it on entry and exit, so one chunk's result can be the
 * start of the next. Crc32Update chooses the method, while two others fix it.
 */
#include "Crc32.h"

#include "Crc32Tables.h"

#include <cstring>

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the package format and the sliced CRC assume a little-endian host"
#endif

namespace station {
namespace crc32_detail {

constexpr Tables kTablesValue;
const Tables kTables = kTablesValue;

uint32_t BytewiseRegister(uint32_t reg, const unsigned char* p, size_t n) {
  const uint32_t* t0 = kTables.t[0];
  while (n--) reg = (reg >> 8) ^ t0[(reg ^ *p++) & 0xFFu];
  return reg;
}

uint32_t SlicedRegister(uint32_t reg, const unsigned char* p, size_t n) {
  const auto& t = kTables.t;
  while (n >= 8) {
    uint32_t a;
    uint32_t b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + 4, 4);
    a ^= reg;
    // The earliest byte sits lowest in a and has seven bytes after it, hence t[7]; the last one
    // uses t[0].
    reg = t[7][a & 0xFFu] ^ t[6][(a >> 8) & 0xFFu] ^ t[5][(a >> 16) & 0xFFu] ^ t[4][a >> 24] ^
          t[3][b & 0xFFu] ^ t[2][(b >> 8) & 0xFFu] ^ t[1][(b >> 16) & 0xFFu] ^ t[0][b >> 24];
    p += 8;
    n -= 8;
  }
  return BytewiseRegister(reg, p, n);
}

#if !(defined(__x86_64__) || defined(__i386__))
bool CpuHasClmul() { return false; }
// Needed only for linking, as CpuHasClmul keeps it from being chosen.
uint32_t ClmulRegister(uint32_t reg, const unsigned char*, size_t) { return reg; }
#endif

}  // namespace crc32_detail

namespace {
// Folding pays off only past a few blocks; below that the tables win.
constexpr size_t kClmulMin = 64;

bool HaveClmul() {
  static const bool has = crc32_detail::CpuHasClmul();
  return has;
}
}  // namespace

uint32_t Crc32Update(const void* buffer, size_t length, uint32_t start) {
  // Null gives 0 whatever the start value.
  if (!buffer) return 0;
  if (length == 0) return start;
  auto p = static_cast<const unsigned char*>(buffer);
  uint32_t reg = ~start;
  if (length >= kClmulMin && HaveClmul()) {
    // Whole 16-byte blocks only: of 100 bytes, 96 are folded and 4 go to the tables.
    const size_t blocks = length & ~static_cast<size_t>(15);
    reg = crc32_detail::ClmulRegister(reg, p, blocks);
    p += blocks;
    length -= blocks;
  }
  return ~crc32_detail::SlicedRegister(reg, p, length);
}

uint32_t Crc32Bytewise(const void* buffer, size_t length, uint32_t start) {
  if (!buffer) return 0;
  return ~crc32_detail::BytewiseRegister(~start, static_cast<const unsigned char*>(buffer), length);
}

uint32_t Crc32Sliced(const void* buffer, size_t length, uint32_t start) {
  if (!buffer) return 0;
  return ~crc32_detail::SlicedRegister(~start, static_cast<const unsigned char*>(buffer), length);
}

bool Crc32UsesClmul() { return HaveClmul(); }

uint32_t NameKey(const char* name) {
  if (!name) return 0;
  return Crc32Update(name, std::strlen(name), kPackageCrcStart);
}

}  // namespace station
