// Speed of the package check at station start-up.
//   (a) Crc32Update over one 256 MiB buffer, against a single-core read of
//       the same buffer (the limit a CRC pass can reach) and zlib's crc32().
//   (b) OpenPackage of a 474 MiB package made by the package builder,
//       against a plain whole-file read of the same file.
// Prints figures; the targets are ours >= 0.85 of the memory read and
// >= 3x zlib, and OpenPackage within 1.05x of the plain read.
// Usage: bench_package [--crc-only] [--rounds N]
#include "BenchClock.h"
#include "Crc32.h"
#include "Package.h"

#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

volatile uint32_t g_sink;
volatile uint64_t g_sum;

constexpr double kMemoryReadTarget = 0.85;
constexpr double kZlibTarget = 3.00;
constexpr double kOpenTarget = 1.05;

const char* Met(bool met) { return met ? "met" : "NOT MET"; }

// The memory read: every 64-bit word of the buffer summed into eight
// independent accumulators with the widest loads the CPU has, so the loop
// is bound by the reads alone and its result is used. It asks for the data
// ahead as the CRC kernel does; without that, this machine's plain loop
// reads slower than the CRC and would set the bar low.
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) uint64_t SumWide(const unsigned char* p, size_t n) {
  constexpr size_t kAhead = 2048;
  __m256i a[8];
  for (auto& x : a) x = _mm256_setzero_si256();
  size_t i = 0;
  for (; i + 256 <= n; i += 256) {
    for (size_t line = 0; line < 256; line += 64)
      _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p + i) + kAhead + line), _MM_HINT_T0);
    for (int k = 0; k < 8; ++k)
      a[k] = _mm256_add_epi64(a[k], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32 * k)));
  }
  for (int k = 1; k < 8; ++k) a[0] = _mm256_add_epi64(a[0], a[k]);
  alignas(32) uint64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), a[0]);
  uint64_t sum = lanes[0] + lanes[1] + lanes[2] + lanes[3];
  for (; i < n; ++i) sum += p[i];
  return sum;
}
#endif

uint64_t SumWords(const unsigned char* p, size_t n) {
  uint64_t a[8] = {};
  size_t i = 0;
  for (; i + 64 <= n; i += 64)
    for (int k = 0; k < 8; ++k) {
      uint64_t w;
      std::memcpy(&w, p + i + 8 * k, 8);
      a[k] += w;
    }
  uint64_t sum = a[0] + a[1] + a[2] + a[3] + a[4] + a[5] + a[6] + a[7];
  for (; i < n; ++i) sum += p[i];
  return sum;
}

uint64_t MemoryRead(const unsigned char* p, size_t n) {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx2")) return SumWide(p, n);
#endif
  return SumWords(p, n);
}

void BenchCrc(int rounds) {
  const size_t n = 256u << 20;
  std::vector<unsigned char> buf(n);
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (size_t i = 0; i < n; i += 8) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    std::memcpy(&buf[i], &x, 8);
  }
  const uint32_t ours0 = station::Crc32Update(buf.data(), n, 0);
  const uint32_t zlib0 = static_cast<uint32_t>(crc32(0L, buf.data(), static_cast<uInt>(n)));
  bool samePaths = true;
  for (station::Crc32Path path : station::kCrc32Paths)
    samePaths = samePaths && station::Crc32OnPath(path, buf.data(), n, 0) == ours0;

  // Interleaved rounds, so that a load on the machine falls on all alike.
  std::vector<double> tOurs, tRead, tZlib;
  std::vector<std::vector<double>> tPath(std::size(station::kCrc32Paths));
  for (int r = 0; r < rounds; ++r) {
    tRead.push_back(Seconds([&] { g_sum = MemoryRead(buf.data(), n); }));
    tOurs.push_back(Seconds([&] { g_sink = station::Crc32Update(buf.data(), n, station::kPackageCrcStart); }));
    tZlib.push_back(Seconds([&] { g_sink = static_cast<uint32_t>(crc32(0L, buf.data(), static_cast<uInt>(n))); }));
    for (size_t i = 0; i < tPath.size(); ++i) {
      const station::Crc32Path path = station::kCrc32Paths[i];
      if (path == station::Crc32ActivePath() || !station::Crc32PathAvailable(path)) continue;
      tPath[i].push_back(
          Seconds([&] { g_sink = station::Crc32OnPath(path, buf.data(), n, station::kPackageCrcStart); }));
    }
  }
  const double mib = static_cast<double>(n) / (1 << 20);
  const double ours = mib / Median(tOurs), read = mib / Median(tRead), zl = mib / Median(tZlib);
  std::printf("CRC over 256 MiB (median of %d; Crc32Update runs on %s)\n", rounds,
              station::Crc32PathName(station::Crc32ActivePath()));
  std::printf("  Crc32Update           %9.0f MiB/s\n", ours);
  std::printf("  memory read (1 core)  %9.0f MiB/s\n", read);
  std::printf("  zlib crc32()          %9.0f MiB/s\n", zl);
  for (size_t i = 0; i < tPath.size(); ++i) {
    const station::Crc32Path path = station::kCrc32Paths[i];
    if (path == station::Crc32ActivePath()) continue;
    if (tPath[i].empty())
      std::printf("  path %-16s (not on this CPU)\n", station::Crc32PathName(path));
    else
      std::printf("  path %-16s %9.0f MiB/s\n", station::Crc32PathName(path), mib / Median(tPath[i]));
  }
  std::printf("  ratio ours / memory read %6.2f  (target >= %.2f) %s\n", ours / read, kMemoryReadTarget,
              Met(ours >= kMemoryReadTarget * read));
  std::printf("  ratio ours / zlib        %6.2f  (target >= %.2f) %s\n", ours / zl, kZlibTarget,
              Met(ours >= kZlibTarget * zl));
  std::printf("  same result as zlib: %s; every path the same: %s\n", ours0 == zlib0 ? "yes" : "NO",
              samePaths ? "yes" : "NO");
}

// Text still buffered here has to go out before the child writes to the same output, or the lines
// would appear out of order. True only when the command ran and exited with 0.
bool Sh(const std::string& cmd) {
  std::fflush(stdout);
  return std::system(cmd.c_str()) == 0;
}

// Opening, allocating, reading and freeing all fall inside the timed part, since OpenPackage is
// timed together with the release of its buffer.
double PlainRead(const char* path) {
  return Seconds([&] {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return;
    fseeko(f, 0, SEEK_END);
    const off_t len = ftello(f);
    fseeko(f, 0, SEEK_SET);
    // The extra byte keeps the request above zero for an empty file; fread then returns 0 and the
    // buffer is never looked at.
    auto* b = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(len) + 1));
    if (b && std::fread(b, static_cast<size_t>(len), 1, f) == 1) g_sink = b[len / 2];
    std::fclose(f);
    std::free(b);
  });
}

int BenchOpenPackage(int rounds) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_package.XXXXXX";
  if (!mkdtemp(&dir[0])) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string image = dir + "/zip.img", exe = dir + "/station.exe", usb = dir + "/AdbWinApi.dll",
                    dev = dir + "/DeviceList.dat", packed = dir + "/packed.exe";
  std::printf("\nOpenPackage against a plain read (files in %s)\n", dir.c_str());
  // The shipped image size, an exe of 1 MiB, a library of the shipped size.
  bool ok = Sh("'" QN_MKCHUNKIMAGE "' '" + image + "' 496716460 16M 1 >/dev/null") &&
            Sh("head -c 1048576 /dev/urandom >'" + exe + "' && head -c 96256 /dev/urandom >'" + usb +
               "' && printf 'USB\\\\Vid_2b4c&Pid_1e0a&Rev_0100' >'" + dev + "'");
  double packSeconds = 0;
  if (ok) {
    const std::string cmd = "'" QN_PACKBUILD "' pack --exe '" + exe + "' --image '" + image + "' --usb '" + usb +
                            "' --devices '" + dev + "' --out '" + packed + "'";
    packSeconds = Seconds([&] { ok = Sh(cmd); });
  }
  ok = ok && Sh("'" QN_PACKBUILD "' list '" + packed + "'");
  if (ok) {
    std::printf("  packing took %.2f s\n", packSeconds);
    PlainRead(packed.c_str());  // page cache warm for both
    std::vector<double> tRead, tOpen;
    const char* result = nullptr;
    for (int r = 0; r < rounds; ++r) {
      tRead.push_back(PlainRead(packed.c_str()));
      tOpen.push_back(Seconds([&] {
        station::PackageContents c{};
        result = station::OpenPackage(packed.c_str(), &c);
        std::free(c.fileBuffer);
      }));
    }
    const double read = Median(tRead), open = Median(tOpen);
    std::printf("  plain read          %7.1f ms (median of %d)\n", read * 1e3, rounds);
    std::printf("  OpenPackage         %7.1f ms (%s)\n", open * 1e3, result ? result : "package good");
    std::printf("  ratio open / read   %7.2f  (target <= %.2f) %s\n", open / read, kOpenTarget,
                Met(open <= kOpenTarget * read));
  }
  Sh("rm -rf '" + dir + "'");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool crcOnly = false;
  int rounds = 7;
  // A --rounds without a value ends in the usage message. Values below 1, and text that atoi reads
  // as 0, become 1, because Median needs at least one sample.
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--crc-only")) crcOnly = true;
    else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    else {
      std::fprintf(stderr, "usage: bench_package [--crc-only] [--rounds N]\n");
      return 2;
    }
  }
  BenchCrc(rounds);
  return crcOnly ? 0 : BenchOpenPackage(rounds);
}
