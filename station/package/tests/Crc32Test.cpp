/*
 * Checks the CRC-32 routines against fixed values and then against each other, with the
 * byte-at-a-time version as the reference for the dispatching and sliced ones. The start argument
 * is a finished earlier CRC, so 0 begins a plain CRC and any result can be fed back in to
 * continue. Random data comes from fixed seeds, so a failure repeats on the next run.
 */
#include "Crc32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

using namespace station;

namespace {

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
  // A null buffer gives 0 whatever the start and length, while a real buffer of length 0 hands the
  // start back. Chaining needs the second rule: an empty piece must leave the running CRC as it
  // was.
  for (uint32_t start : {0u, 1u, 0x76543210u, 0xFFFFFFFFu}) {
    EXPECT_EQ(Crc32Update(nullptr, 0, start), 0u);
    EXPECT_EQ(Crc32Update(nullptr, 100, start), 0u);
    const char byte = 'x';
    EXPECT_EQ(Crc32Update(&byte, 0, start), start);
  }
}

// Every length 0..1024 at every start alignment within 16 bytes, through
// the dispatching entry point (folding where the CPU has it) and the
// sliced tables, against the byte-at-a-time definition.
TEST(Crc32, FastPathsEqualBytewise) {
  std::mt19937 rng(20261221);
  // The 16 spare bytes keep the furthest read inside: offset 15 plus length 1024 ends at 1039 of
  // 1040.
  std::vector<unsigned char> buf(1024 + 16);
  for (auto& b : buf) b = static_cast<unsigned char>(rng());
  for (size_t offset = 0; offset < 16; ++offset) {
    for (size_t len = 0; len <= 1024; ++len) {
      const uint32_t start = rng();
      const unsigned char* p = buf.data() + offset;
      const uint32_t want = Crc32Bytewise(p, len, start);
      ASSERT_EQ(Crc32Update(p, len, start), want) << "len " << len << " offset " << offset;
      ASSERT_EQ(Crc32Sliced(p, len, start), want) << "len " << len << " offset " << offset;
    }
  }
  std::printf("[   INFO   ] folding with carry-less multiply: %s\n", Crc32UsesClmul() ? "yes" : "no (tables only)");
}

TEST(Crc32, LargeBufferAndChaining) {
  std::mt19937 rng(7);
  std::vector<unsigned char> buf((1u << 20) + 13);
  for (auto& b : buf) b = static_cast<unsigned char>(rng());
  const uint32_t whole = Crc32Update(buf.data() + 3, buf.size() - 3, kPackageCrcStart);
  EXPECT_EQ(whole, Crc32Bytewise(buf.data() + 3, buf.size() - 3, kPackageCrcStart));
  // The start value carries a previous CRC: pieces chain to the whole.
  uint32_t chained = kPackageCrcStart;
  // Pieces grow 1, 4, 13, 40 and so on, starting at offsets 3, 4, 8, 21, so the joins fall at
  // uneven places. The step adds the piece just used before enlarging it, and the last piece is
  // clipped to what is left.
  for (size_t at = 3, piece = 1; at < buf.size(); at += piece, piece = piece * 3 + 1) {
    const size_t n = std::min(piece, buf.size() - at);
    chained = Crc32Update(buf.data() + at, n, chained);
  }
  EXPECT_EQ(chained, whole);
}

}  // namespace
