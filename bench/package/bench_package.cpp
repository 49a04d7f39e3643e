// Speed of the package check at station start-up.
//   (a) Crc32Update against zlib's crc32() over one 256 MiB buffer.
//   (b) OpenPackage of a 474 MiB package made by the package builder,
//       against a plain whole-file read of the same file.
// Prints figures; the targets are ours >= zlib and OpenPackage within 1.3x
// of the plain read. Usage: bench_package [--crc-only] [--rounds N]
#include "BenchClock.h"
#include "Crc32.h"
#include "Package.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

// Timed work leaves its result here: the volatile store keeps the compiler from dropping the
// computation as unused.
volatile uint32_t g_sink;

// Times the three CRC routines in turn within each round, so that a change in the machine's load
// falls on all of them.
void BenchCrc(int rounds) {
  // 268,435,456 bytes: a multiple of 8, so the last 8-byte copy of the fill ends exactly at the
  // buffer's end, and small enough for zlib's uInt length.
  const size_t n = 256u << 20;
  std::vector<unsigned char> buf(n);
  // A fixed seed gives the same bytes in every run. It must not be zero, since the xorshift steps
  // below would then produce zeros for ever.
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (size_t i = 0; i < n; i += 8) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    std::memcpy(&buf[i], &x, 8);
  }
  // Both start from 0 here so that the two results can be compared; the timed results are only
  // stored.
  const uint32_t ours0 = station::Crc32Update(buf.data(), n, 0);
  const uint32_t zlib0 = static_cast<uint32_t>(crc32(0L, buf.data(), static_cast<uInt>(n)));
  std::vector<double> tOurs, tZlib, tSliced;
  for (int r = 0; r < rounds; ++r) {
    tOurs.push_back(Seconds([&] { g_sink = station::Crc32Update(buf.data(), n, station::kPackageCrcStart); }));
    tZlib.push_back(Seconds([&] { g_sink = static_cast<uint32_t>(crc32(0L, buf.data(), static_cast<uInt>(n))); }));
    tSliced.push_back(Seconds([&] { g_sink = station::Crc32Sliced(buf.data(), n, station::kPackageCrcStart); }));
  }
  // Each rate is the size over the median time: a median of 0.02 s would give 256 / 0.02 = 12,800
  // MiB/s.
  const double mib = static_cast<double>(n) / (1 << 20);
  const double ours = mib / Median(tOurs), zl = mib / Median(tZlib), sliced = mib / Median(tSliced);
  std::printf("CRC over 256 MiB (median of %d; folding with carry-less multiply: %s)\n", rounds,
              station::Crc32UsesClmul() ? "yes" : "no");
  std::printf("  Crc32Update         %9.0f MiB/s\n", ours);
  std::printf("  zlib crc32()        %9.0f MiB/s\n", zl);
  std::printf("  sliced tables only  %9.0f MiB/s\n", sliced);
  std::printf("  ratio ours / zlib   %9.2f  (target >= 1.00) %s\n", ours / zl, ours >= zl ? "met" : "NOT MET");
  std::printf("  same result as zlib: %s\n", ours0 == zlib0 ? "yes" : "NO");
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
  // An unset or empty TMPDIR falls back to /tmp.
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_package.XXXXXX";
  // mkdtemp replaces the X's in place, so dir holds the real folder name from here on.
  if (!mkdtemp(&dir[0])) {
    std::perror("mkdtemp");
    return 1;
  }
  // Everything lies under dir, so the one rm at the end clears it all. The commands put these
  // paths in single quotes, which lets them contain spaces.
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
    // The lambda sets ok by reference; a failed packing skips the listing and the measurements but
    // still reaches the clean-up.
    packSeconds = Seconds([&] { ok = Sh(cmd); });
  }
  // Only a package that the builder itself can list again is measured.
  ok = ok && Sh("'" QN_PACKBUILD "' list '" + packed + "'");
  if (ok) {
    std::printf("  packing took %.2f s\n", packSeconds);
    PlainRead(packed.c_str());  // page cache warm for both
    std::vector<double> tRead, tOpen;
    const char* result = nullptr;
    for (int r = 0; r < rounds; ++r) {
      tRead.push_back(PlainRead(packed.c_str()));
      // The contents start zeroed, so free gets a null pointer, which it ignores, if no buffer was
      // set. A null result is printed as a good package, any other as the text returned.
      tOpen.push_back(Seconds([&] {
        station::PackageContents c{};
        result = station::OpenPackage(packed.c_str(), &c);
        std::free(c.fileBuffer);
      }));
    }
    const double read = Median(tRead), open = Median(tOpen);
    std::printf("  plain read          %7.1f ms (median of %d)\n", read * 1e3, rounds);
    std::printf("  OpenPackage         %7.1f ms (%s)\n", open * 1e3, result ? result : "package good");
    std::printf("  ratio open / read   %7.2f  (target <= 1.30) %s\n", open / read, open <= 1.3 * read ? "met" : "NOT MET");
  }
  Sh("rm -rf '" + dir + "'");
  // Tells whether the package was built and listed; a missed target is only printed.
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
