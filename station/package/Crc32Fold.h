// Pieces shared by the carry-less-multiply kernels (x86 only). The
// constants are powers of x modulo the CRC polynomial, bit-reflected and
// shifted left by one, as the reflected domain needs; folding a 128-bit
// lane forward by D bits takes x^(D+32) for its low half and x^(D-32) for
// its high half.
#pragma once

#include <cstddef>
#include <cstdint>
#include <emmintrin.h>
#include <smmintrin.h>
#include <wmmintrin.h>

#if defined(__i386__)
// 32-bit Windows keeps only 4-byte stack alignment; vector spills need 16
// (32 for ymm), so each kernel entry realigns its own frame.
#define QN_FOLD_ENTRY __attribute__((force_align_arg_pointer))
#else
#define QN_FOLD_ENTRY
#endif
#define QN_FOLD128 __attribute__((target("pclmul,sse4.1")))
#define QN_FOLD128_INLINE __attribute__((target("pclmul,sse4.1"), always_inline)) inline

namespace station {
namespace crc32_detail {
namespace fold {

QN_FOLD128_INLINE __m128i Load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// acc moved forward by the distance of k, plus the data found there.
QN_FOLD128_INLINE __m128i Fold(__m128i acc, __m128i k, __m128i data) {
  const __m128i lo = _mm_clmulepi64_si128(acc, k, 0x00);
  const __m128i hi = _mm_clmulepi64_si128(acc, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(lo, hi), data);
}

// x^(128+32), x^(128-32): one lane into the next (16 bytes).
QN_FOLD128_INLINE __m128i K128() { return _mm_set_epi32(0x0, static_cast<int>(0xccaa009eu), 0x1, 0x751997d0); }

// Folds the whole 16-byte blocks of p[0..n) into x, then reduces x to the
// 32-bit register.
QN_FOLD128_INLINE uint32_t Finish(__m128i x, const unsigned char* p, size_t n) {
  const __m128i k3k4 = K128();
  // x^64: 64-bit fold; then P' and mu' for the Barrett step.
  const __m128i k5 = _mm_set_epi32(0, 0, 0x1, 0x63cd6124);
  const __m128i poly = _mm_set_epi32(0x1, static_cast<int>(0xf7011641u), 0x1, static_cast<int>(0xdb710641u));
  const __m128i low32 = _mm_set_epi32(0, -1, 0, -1);
  while (n >= 16) {
    x = Fold(x, k3k4, Load(p));
    p += 16;
    n -= 16;
  }

  // 128 -> 96 bits, then 96 -> 64 bits.
  __m128i t = _mm_clmulepi64_si128(x, k3k4, 0x10);
  x = _mm_xor_si128(_mm_srli_si128(x, 8), t);
  t = _mm_srli_si128(x, 4);
  x = _mm_clmulepi64_si128(_mm_and_si128(x, low32), k5, 0x00);
  x = _mm_xor_si128(x, t);

  // Barrett reduction to the 32-bit register.
  t = _mm_and_si128(x, low32);
  t = _mm_clmulepi64_si128(t, poly, 0x10);
  t = _mm_and_si128(t, low32);
  t = _mm_clmulepi64_si128(t, poly, 0x00);
  x = _mm_xor_si128(x, t);
  return static_cast<uint32_t>(_mm_extract_epi32(x, 1));
}

}  // namespace fold
}  // namespace crc32_detail
}  // namespace station
