// Package checksum and entry keys: the reflected CRC-32 (polynomial
// 0xEDB88320) with a caller-given start value.
#pragma once

#include <cstddef>
#include <cstdint>

namespace station {

// Start value of the package trailer check and of entry-name keys.
constexpr uint32_t kPackageCrcStart = 0x76543210u;

// CRC of `length` bytes continuing from `start` (the previous CRC).
// A null buffer gives 0; a length of 0 gives `start`.
uint32_t Crc32Update(const void* buffer, size_t length, uint32_t start);

// Key of a package entry name: the CRC of its bytes (no NUL) from
// kPackageCrcStart. Case-sensitive.
uint32_t NameKey(const char* name);

// The plain table loop, one byte per round: the definition the fast paths
// must match. For tests and benchmarks.
uint32_t Crc32Bytewise(const void* buffer, size_t length, uint32_t start);

// Slicing-by-8 table path, also used when the CPU lacks carry-less multiply.
uint32_t Crc32Sliced(const void* buffer, size_t length, uint32_t start);

// True when Crc32Update folds with carry-less multiply on this CPU.
bool Crc32UsesClmul();

}  // namespace station
