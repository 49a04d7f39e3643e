// CRC-32 by folding with carry-less multiply on 256-bit registers
// (VPCLMULQDQ): four ymm accumulators of two lanes each run as independent
// chains over 128 bytes a round, so the multiplier's latency hides behind
// the loads. They are then folded into one 128-bit lane that the 128-bit
// kernel's tail finishes.
#if defined(__x86_64__) || defined(__i386__)

#include "Crc32Fold.h"
#include "Crc32Kernels.h"

#include <immintrin.h>

#define QN_FOLD256 __attribute__((target("avx2,vpclmulqdq,pclmul,sse4.1")))
#define QN_FOLD256_INLINE __attribute__((target("avx2,vpclmulqdq,pclmul,sse4.1"), always_inline)) inline

namespace station {
namespace crc32_detail {

namespace {

// On a buffer far larger than the caches, the hardware prefetcher alone
// leaves the loop waiting on memory; asking 8 KiB ahead keeps it fed (2 KiB
// left a fast machine's memory a sixth idle). A prefetch past the buffer's
// end is harmless (a hint, never a fault).
constexpr size_t kPrefetchAhead = 8192;

// The address is made as a number: a pointer past the buffer would not be
// a valid one.
QN_FOLD256_INLINE void Prefetch(const unsigned char* p, size_t ahead) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + ahead), _MM_HINT_T0);
}

QN_FOLD256_INLINE __m256i Load256(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

QN_FOLD256_INLINE __m256i Fold256(__m256i acc, __m256i k, __m256i data) {
  const __m256i lo = _mm256_clmulepi64_epi128(acc, k, 0x00);
  const __m256i hi = _mm256_clmulepi64_epi128(acc, k, 0x11);
  return _mm256_xor_si256(_mm256_xor_si256(lo, hi), data);
}

// The (low, high) constant pair in both lanes.
QN_FOLD256_INLINE __m256i Pair(uint64_t lo, uint64_t hi) {
  return _mm256_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo), static_cast<long long>(hi),
                           static_cast<long long>(lo));
}

}  // namespace

QN_FOLD_ENTRY QN_FOLD256 uint32_t Fold256Register(uint32_t reg, const unsigned char* p, size_t n) {
  // x^(1024+32), x^(1024-32): each accumulator over the other three (128 bytes).
  const __m256i k128B = Pair(0x1e88ef372u, 0x14a7fe880u);
  // x^(256+32), x^(256-32): one accumulator into the next (32 bytes).
  const __m256i k32B = Pair(0x0f1da05aau, 0x15a546366u);

  __m256i y0 = _mm256_xor_si256(Load256(p), _mm256_setr_epi32(static_cast<int>(reg), 0, 0, 0, 0, 0, 0, 0));
  __m256i y1 = Load256(p + 32);
  __m256i y2 = Load256(p + 64);
  __m256i y3 = Load256(p + 96);
  p += 128;
  n -= 128;

  while (n >= 128) {
    Prefetch(p, kPrefetchAhead);
    Prefetch(p, kPrefetchAhead + 64);
    y0 = Fold256(y0, k128B, Load256(p));
    y1 = Fold256(y1, k128B, Load256(p + 32));
    y2 = Fold256(y2, k128B, Load256(p + 64));
    y3 = Fold256(y3, k128B, Load256(p + 96));
    p += 128;
    n -= 128;
  }

  __m256i y = Fold256(y0, k32B, y1);
  y = Fold256(y, k32B, y2);
  y = Fold256(y, k32B, y3);
  while (n >= 32) {
    y = Fold256(y, k32B, Load256(p));
    p += 32;
    n -= 32;
  }
  const __m128i x = fold::Fold(_mm256_castsi256_si128(y), fold::K128(), _mm256_extracti128_si256(y, 1));
  return fold::Finish(x, p, n);
}

}  // namespace crc32_detail
}  // namespace station

#else

#include "Crc32Kernels.h"

// Never called: no CPU here has the instructions.
uint32_t station::crc32_detail::Fold256Register(uint32_t reg, const unsigned char*, size_t) { return reg; }

#endif
