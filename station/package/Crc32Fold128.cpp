// CRC-32 by folding 16-byte blocks with carry-less multiply (PCLMULQDQ),
// four lanes at a time, then a Barrett reduction to 32 bits.
#if defined(__x86_64__) || defined(__i386__)

#include "Crc32Fold.h"
#include "Crc32Kernels.h"

namespace station {
namespace crc32_detail {

using fold::Fold;
using fold::Load;

QN_FOLD_ENTRY QN_FOLD128 uint32_t Fold128Register(uint32_t reg, const unsigned char* p, size_t n) {
  // x^(512+32), x^(512-32): fold across four lanes (64 bytes).
  const __m128i k1k2 = _mm_set_epi32(0x1, static_cast<int>(0xc6e41596u), 0x1, 0x54442bd4);
  const __m128i k3k4 = fold::K128();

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
  return fold::Finish(x, p, n);
}

}  // namespace crc32_detail
}  // namespace station

#else

#include "Crc32Kernels.h"

// Never called: no CPU here has the instructions.
uint32_t station::crc32_detail::Fold128Register(uint32_t reg, const unsigned char*, size_t) { return reg; }

#endif
