// The CRC loops behind Crc32Update, each on the register (already
// complemented), and what the CPU can run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace station {
namespace crc32_detail {

uint32_t BytewiseRegister(uint32_t reg, const unsigned char* p, size_t n);
uint32_t SlicedRegister(uint32_t reg, const unsigned char* p, size_t n);

// Folding with carry-less multiply on 128-bit registers; needs n >= 64.
// Handles whole 16-byte blocks only: returns the register after
// floor(n/16)*16 bytes.
uint32_t Fold128Register(uint32_t reg, const unsigned char* p, size_t n);

// The same on 256-bit registers; needs n >= kFold256Min, same blocks.
constexpr size_t kFold256Min = 256;
uint32_t Fold256Register(uint32_t reg, const unsigned char* p, size_t n);

// PCLMULQDQ and SSE4.1.
bool CpuCanFold128();
// VPCLMULQDQ and AVX2, with ymm state saved by the OS (XGETBV).
bool CpuCanFold256();

}  // namespace crc32_detail
}  // namespace station
