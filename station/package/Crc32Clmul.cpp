// CRC-32 by folding 16-byte blocks with carry-less multiply (PCLMULQDQ),
// four lanes at a time, then a Barrett reduction to 32 bits. The constants
// are powers of x modulo the CRC polynomial, bit-reflected and shifted
// left by one, as the reflected domain needs.
#if defined(__x86_64__) || defined(__i386__)

#include "Crc32Tables.h"

#include <cpuid.h>
#include <emmintrin.h>
#include <smmintrin.h>
#include <wmmintrin.h>

#if defined(__i386__)
// 32-bit Windows keeps only 4-byte stack alignment; SSE spills need 16.
#define QN_CLMUL_FN __attribute__((target("pclmul,sse4.1"), force_align_arg_pointer))
#else
#define QN_CLMUL_FN __attribute__((target("pclmul,sse4.1")))
#endif

namespace station {
namespace crc32_detail {

bool CpuHasClmul() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool pclmul = (ecx & (1u << 1)) != 0;
  const bool sse41 = (ecx & (1u << 19)) != 0;
  const bool sse2 = (edx & (1u << 26)) != 0;
  return pclmul && sse41 && sse2;
}

namespace {

QN_CLMUL_FN inline __m128i Fold(__m128i acc, __m128i k, __m128i data) {
  const __m128i lo = _mm_clmulepi64_si128(acc, k, 0x00);
  const __m128i hi = _mm_clmulepi64_si128(acc, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(lo, hi), data);
}

QN_CLMUL_FN inline __m128i Load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

}  // namespace

QN_CLMUL_FN uint32_t ClmulRegister(uint32_t reg, const unsigned char* p, size_t n) {
  // x^(512+32), x^(512-32): fold across four lanes (64 bytes).
  const __m128i k1k2 = _mm_set_epi32(0x1, static_cast<int>(0xc6e41596u), 0x1, 0x54442bd4);
  // x^(128+32), x^(128-32): fold one lane into the next (16 bytes).
  const __m128i k3k4 = _mm_set_epi32(0x0, static_cast<int>(0xccaa009eu), 0x1, 0x751997d0);
  // x^64: 64-bit fold; then P' and mu' for the Barrett step.
  const __m128i k5 = _mm_set_epi32(0, 0, 0x1, 0x63cd6124);
  const __m128i poly = _mm_set_epi32(0x1, static_cast<int>(0xf7011641u), 0x1, static_cast<int>(0xdb710641u));
  const __m128i low32 = _mm_set_epi32(0, -1, 0, -1);

  __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(reg)));
  __m128i x1 = Load(p + 16);
  __m128i x2 = Load(p + 32);
  __m128i x3 = Load(p + 48);
  p += 64;
  n -= 64;

  while (n >= 64) {
    x0 = Fold(x0, k1k2, Load(p));
    x1 = Fold(x1, k1k2, Load(p + 16));
    x2 = Fold(x2, k1k2, Load(p + 32));
    x3 = Fold(x3, k1k2, Load(p + 48));
    p += 64;
    n -= 64;
  }

  __m128i x = Fold(x0, k3k4, x1);
  x = Fold(x, k3k4, x2);
  x = Fold(x, k3k4, x3);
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

}  // namespace crc32_detail
}  // namespace station

#endif
