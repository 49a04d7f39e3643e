#include "Crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace station;

namespace {

std::vector<unsigned char> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<unsigned char> buf(n);
  for (auto& b : buf) b = static_cast<unsigned char>(rng());
  return buf;
}

struct KnownCrc {
  const char* text;
  uint32_t start;
  uint32_t crc;
};

TEST(Crc32, KnownValues) {
  const KnownCrc cases[] = {
      {"123456789", 0, 0xCBF43926u},
      {"", 0x12345678u, 0x12345678u},
      {"zip.img", kPackageCrcStart, 0xAA988BD6u},
      {"AdbWinApi.dll", kPackageCrcStart, 0xA2CCEF44u},
      {"DeviceList.dat", kPackageCrcStart, 0xBB80B15Cu},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Crc32Update(c.text, std::strlen(c.text), c.start), c.crc) << c.text;
    EXPECT_EQ(Crc32Bytewise(c.text, std::strlen(c.text), c.start), c.crc) << c.text;
  }
  EXPECT_EQ(NameKey("zip.img"), 0xAA988BD6u);
  EXPECT_EQ(NameKey("AdbWinApi.dll"), 0xA2CCEF44u);
  EXPECT_EQ(NameKey("DeviceList.dat"), 0xBB80B15Cu);
  EXPECT_NE(NameKey("Zip.img"), NameKey("zip.img"));  // case-sensitive
}

TEST(Crc32, NullBufferAndEmptyLength) {
  for (uint32_t start : {0u, 1u, 0x76543210u, 0xFFFFFFFFu}) {
    EXPECT_EQ(Crc32Update(nullptr, 0, start), 0u);
    EXPECT_EQ(Crc32Update(nullptr, 100, start), 0u);
    const char byte = 'x';
    EXPECT_EQ(Crc32Update(&byte, 0, start), start);
    for (Crc32Path path : kCrc32Paths) {
      EXPECT_EQ(Crc32OnPath(path, nullptr, 100, start), 0u);
      EXPECT_EQ(Crc32OnPath(path, &byte, 0, start), start);
    }
  }
}

// Crc32Update runs on the widest path the machine has; the path tests below
// say which of the others ran.
TEST(Crc32, UpdateTakesTheWidestAvailablePath) {
  const Crc32Path active = Crc32ActivePath();
  EXPECT_TRUE(Crc32PathAvailable(Crc32Path::kSliced));
  EXPECT_TRUE(Crc32PathAvailable(active));
  for (Crc32Path path : kCrc32Paths)
    EXPECT_EQ(Crc32PathAvailable(path), static_cast<int>(path) <= static_cast<int>(active)) << Crc32PathName(path);
  const std::vector<unsigned char> buf = RandomBytes(5000, 3);
  EXPECT_EQ(Crc32Update(buf.data(), buf.size(), 9), Crc32OnPath(active, buf.data(), buf.size(), 9));
  std::printf("[   INFO   ] Crc32Update runs on: %s\n", Crc32PathName(active));
}

#ifdef __linux__
// The CPU check agrees with the flags the kernel reports, which it clears
// where it does not save the ymm state: a wrong CPUID bit would otherwise
// only show as a narrower path.
TEST(Crc32, PathsMatchTheKernelsCpuFlags) {
  std::FILE* f = std::fopen("/proc/cpuinfo", "r");
  if (!f) GTEST_SKIP() << "no /proc/cpuinfo";
  std::string flags;
  char line[8192];
  while (flags.empty() && std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "flags", 5) == 0) flags = std::string(" ") + std::strchr(line, ':') + " ";
  std::fclose(f);
  if (flags.empty()) GTEST_SKIP() << "no flags line in /proc/cpuinfo";
  for (char& c : flags)
    if (c == '\n' || c == ':') c = ' ';
  auto has = [&](const char* flag) { return flags.find(std::string(" ") + flag + " ") != std::string::npos; };
  const bool fold128 = has("pclmulqdq") && has("sse4_1");
  EXPECT_EQ(Crc32PathAvailable(Crc32Path::kFold128), fold128);
  EXPECT_EQ(Crc32PathAvailable(Crc32Path::kFold256), fold128 && has("avx") && has("avx2") && has("vpclmulqdq"));
}
#endif

// Every path against the byte-at-a-time definition. A path this CPU (or its
// OS, for ymm state) lacks is skipped; its own ctest entry then shows as
// skipped, not passed.
class CrcPath : public testing::TestWithParam<Crc32Path> {
 protected:
  void SetUp() override {
    if (!Crc32PathAvailable(GetParam())) GTEST_SKIP() << Crc32PathName(GetParam()) << ": not on this machine";
  }
  uint32_t On(const unsigned char* p, size_t n, uint32_t start) const { return Crc32OnPath(GetParam(), p, n, start); }
};

// Lengths 0..4160 (past every kernel's threshold and round size) at every
// start alignment within a cache line.
TEST_P(CrcPath, EveryLengthAtEveryAlignment) {
  constexpr size_t kMaxLength = 4160;
  constexpr size_t kAlignments = 64;
  const std::vector<unsigned char> buf = RandomBytes(kMaxLength + kAlignments, 20261221);
  std::mt19937 rng(11);
  for (size_t offset = 0; offset < kAlignments; ++offset) {
    const unsigned char* p = buf.data() + offset;
    const uint32_t start = rng();
    uint32_t want = start;  // the definition, one byte further each round
    for (size_t len = 0; len <= kMaxLength; ++len) {
      ASSERT_EQ(On(p, len, start), want) << "len " << len << " offset " << offset;
      want = Crc32Bytewise(p + len, 1, want);
    }
  }
}

// A CRC carried over a split point equals the CRC of the whole, at every
// split of a buffer that spans several rounds of the widest kernel.
TEST_P(CrcPath, EverySplitPointChains) {
  const std::vector<unsigned char> buf = RandomBytes(3001, 5);
  const uint32_t whole = Crc32Bytewise(buf.data(), buf.size(), kPackageCrcStart);
  for (size_t split = 0; split <= buf.size(); ++split) {
    const uint32_t head = On(buf.data(), split, kPackageCrcStart);
    ASSERT_EQ(On(buf.data() + split, buf.size() - split, head), whole) << "split " << split;
  }
}

TEST_P(CrcPath, LargeBufferWholeAndInPieces) {
  const std::vector<unsigned char> buf = RandomBytes((16u << 20) + 77, 7);
  const unsigned char* p = buf.data() + 3;
  const size_t n = buf.size() - 3;
  const uint32_t want = Crc32Bytewise(p, n, kPackageCrcStart);
  EXPECT_EQ(On(p, n, kPackageCrcStart), want);
  uint32_t chained = kPackageCrcStart;
  for (size_t at = 0, piece = 1; at < n; at += piece, piece = piece * 3 + 1) {
    const size_t k = std::min(piece, n - at);
    chained = On(p + at, k, chained);
  }
  EXPECT_EQ(chained, want);
}

// Runs of equal bytes, where a wrong fold constant may cancel out on random
// data less often than here.
TEST_P(CrcPath, UniformBuffers) {
  for (unsigned char fill : {0x00, 0xFF, 0x80, 0x01}) {
    const std::vector<unsigned char> buf(70000, fill);
    for (size_t n : {size_t{64}, size_t{255}, size_t{256}, size_t{4096}, buf.size()})
      ASSERT_EQ(On(buf.data(), n, 0), Crc32Bytewise(buf.data(), n, 0)) << "fill " << int(fill) << " len " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, CrcPath, testing::ValuesIn(kCrc32Paths),
                         [](const testing::TestParamInfo<Crc32Path>& info) {
                           return std::string(Crc32PathName(info.param));
                         });

}  // namespace
