// Package checksum and entry keys: the reflected CRC-32 (polynomial
// 0xEDB88320) with a caller-given start value.
#pragma once

#include <cstddef>
#include <cstdint>

namespace station {

// Start value of the package trailer check and of entry-name keys.
constexpr uint32_t kPackageCrcStart = 0x76543210u;

// CRC of `length` bytes continuing from `start` (the previous CRC).
// A null buffer gives 0; a length of 0 gives `start`. Runs on the widest
// path this CPU has.
uint32_t Crc32Update(const void* buffer, size_t length, uint32_t start);

// Key of a package entry name: the CRC of its bytes (no NUL) from
// kPackageCrcStart. Case-sensitive.
uint32_t NameKey(const char* name);

// The plain table loop, one byte per round: the definition every path
// must match. For tests and benchmarks.
uint32_t Crc32Bytewise(const void* buffer, size_t length, uint32_t start);

// The ways Crc32Update can run, narrowest first; each gives the same result.
enum class Crc32Path {
  kSliced,   // slicing-by-8 tables, any CPU
  kFold128,  // carry-less multiply on xmm registers (PCLMULQDQ)
  kFold256,  // carry-less multiply on ymm registers (VPCLMULQDQ, AVX2)
};
constexpr Crc32Path kCrc32Paths[] = {Crc32Path::kSliced, Crc32Path::kFold128, Crc32Path::kFold256};

// A short name for reports and test names.
const char* Crc32PathName(Crc32Path path);
// True when this CPU, and for ymm registers its OS, can run the path.
bool Crc32PathAvailable(Crc32Path path);
// The path Crc32Update takes: the widest available one.
Crc32Path Crc32ActivePath();
// Crc32Update on the given path (short pieces still go to the tables, as
// on that path in Crc32Update). A path the CPU lacks runs as the widest
// one below it that it has. For tests and benchmarks.
uint32_t Crc32OnPath(Crc32Path path, const void* buffer, size_t length, uint32_t start);

}  // namespace station
