// Which carry-less-multiply kernels this CPU and its OS can run.
#include "Crc32Kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>

namespace station {
namespace crc32_detail {

namespace {

struct Leaf {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

bool Cpuid(unsigned leaf, Leaf& out) {
  if (static_cast<unsigned>(__get_cpuid_max(0, nullptr)) < leaf) return false;  // int in some headers
  __cpuid_count(leaf, 0, out.eax, out.ebx, out.ecx, out.edx);
  return true;
}

bool Bit(unsigned reg, int bit) { return (reg >> bit & 1u) != 0; }

// XCR0: which register state the OS saves on a switch. Only valid to ask
// when CPUID reports OSXSAVE.
uint64_t SavedStateBits() {
  unsigned lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return static_cast<uint64_t>(hi) << 32 | lo;
}

}  // namespace

bool CpuCanFold128() {
  Leaf l1;
  if (!Cpuid(1, l1)) return false;
  return Bit(l1.ecx, 1) && Bit(l1.ecx, 19) && Bit(l1.edx, 26);  // PCLMULQDQ, SSE4.1, SSE2
}

bool CpuCanFold256() {
  Leaf l1;
  Leaf l7;
  if (!CpuCanFold128() || !Cpuid(1, l1) || !Cpuid(7, l7)) return false;
  const bool osxsave = Bit(l1.ecx, 27);
  const bool avx = Bit(l1.ecx, 28);
  if (!osxsave || !avx) return false;
  const uint64_t xmmAndYmm = 0x6;  // SSE and AVX state
  if ((SavedStateBits() & xmmAndYmm) != xmmAndYmm) return false;
  return Bit(l7.ebx, 5) && Bit(l7.ecx, 10);  // AVX2, VPCLMULQDQ
}

}  // namespace crc32_detail
}  // namespace station

#else

namespace station {
namespace crc32_detail {

bool CpuCanFold128() { return false; }
bool CpuCanFold256() { return false; }

}  // namespace crc32_detail
}  // namespace station

#endif
