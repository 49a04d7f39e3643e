#include "Crc32.h"

#include "Crc32Kernels.h"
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
    reg = t[7][a & 0xFFu] ^ t[6][(a >> 8) & 0xFFu] ^ t[5][(a >> 16) & 0xFFu] ^ t[4][a >> 24] ^
          t[3][b & 0xFFu] ^ t[2][(b >> 8) & 0xFFu] ^ t[1][(b >> 16) & 0xFFu] ^ t[0][b >> 24];
    p += 8;
    n -= 8;
  }
  return BytewiseRegister(reg, p, n);
}

}  // namespace crc32_detail

namespace {
using namespace crc32_detail;

// Folding on xmm registers pays off only past a few blocks; below that the
// tables win.
constexpr size_t kFold128Min = 64;

Crc32Path WidestPath() {
  if (CpuCanFold256()) return Crc32Path::kFold256;
  if (CpuCanFold128()) return Crc32Path::kFold128;
  return Crc32Path::kSliced;
}

Crc32Path ActivePath() {
  static const Crc32Path path = WidestPath();
  return path;
}

// Whole 16-byte blocks by the widest kernel the path and length allow, the
// rest by the tables.
uint32_t Register(Crc32Path path, uint32_t reg, const unsigned char* p, size_t n) {
  const size_t blocks = n & ~static_cast<size_t>(15);
  if (path == Crc32Path::kFold256 && n >= kFold256Min) {
    reg = Fold256Register(reg, p, blocks);
  } else if (path != Crc32Path::kSliced && n >= kFold128Min) {
    reg = Fold128Register(reg, p, blocks);
  } else {
    return SlicedRegister(reg, p, n);
  }
  return SlicedRegister(reg, p + blocks, n - blocks);
}

}  // namespace

uint32_t Crc32Update(const void* buffer, size_t length, uint32_t start) {
  if (!buffer) return 0;
  if (length == 0) return start;
  return ~Register(ActivePath(), ~start, static_cast<const unsigned char*>(buffer), length);
}

uint32_t Crc32Bytewise(const void* buffer, size_t length, uint32_t start) {
  if (!buffer) return 0;
  return ~BytewiseRegister(~start, static_cast<const unsigned char*>(buffer), length);
}

const char* Crc32PathName(Crc32Path path) {
  switch (path) {
    case Crc32Path::kSliced:
      return "sliced";
    case Crc32Path::kFold128:
      return "fold128";
    case Crc32Path::kFold256:
      return "fold256";
  }
  return "?";
}

bool Crc32PathAvailable(Crc32Path path) { return static_cast<int>(path) <= static_cast<int>(ActivePath()); }

Crc32Path Crc32ActivePath() { return ActivePath(); }

uint32_t Crc32OnPath(Crc32Path path, const void* buffer, size_t length, uint32_t start) {
  if (!buffer) return 0;
  if (!Crc32PathAvailable(path)) path = ActivePath();
  return ~Register(path, ~start, static_cast<const unsigned char*>(buffer), length);
}

uint32_t NameKey(const char* name) {
  if (!name) return 0;
  return Crc32Update(name, std::strlen(name), kPackageCrcStart);
}

}  // namespace station
