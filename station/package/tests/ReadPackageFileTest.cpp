#include "Crc32.h"
#include "Package.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace station;
using Bytes = std::vector<unsigned char>;

namespace {

void PutLe32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// `before` bytes, a body of `body` bytes, and the trailer naming that body
// (its stored CRC deliberately wrong: the read reports, it does not judge).
Bytes PackageFile(size_t before, size_t body, uint32_t seed) {
  Bytes b = testfiles::Pattern(before + body + 8, seed);
  PutLe32(b, before + body, static_cast<uint32_t>(body));
  PutLe32(b, before + body + 4, 0);
  return b;
}

struct Read {
  PackageFileRead r;
  std::string out;  // standard output during the call
};

Read ReadIt(const std::string& path, size_t blockSize) {
  Read read;
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  read.r = ReadPackageFile(path.c_str(), blockSize);
  std::fflush(stdout);
  read.out = testing::internal::GetCapturedStdout();
  return read;
}

// The body's CRC equals a CRC of it taken after a plain read, wherever the
// body starts and ends against the blocks: blocks of one byte, of a few,
// of a page (edges at, before and after a block boundary), and larger than
// the file.
TEST(ReadPackageFile, BodyCrcEqualsACrcAfterTheRead) {
  struct Shape {
    size_t before, body;
  };
  const Shape shapes[] = {{0, 0},    {1, 0},     {0, 1},     {0, 4088},  {1, 4087},   {4096, 4096},
                          {4095, 2}, {4097, 10}, {100, 5000}, {13, 40000}, {40000, 13}, {0, 70000}};
  const size_t blocks[] = {1, 7, 4096, 4088, 1u << 20};
  testfiles::TempDir dir;
  const std::string path = dir.File("package.bin");
  uint32_t seed = 1;
  for (const Shape& s : shapes) {
    const Bytes file = PackageFile(s.before, s.body, seed++);
    testfiles::WriteFile(path, file);
    for (size_t block : blocks) {
      if (block == 1 && file.size() > 10000) continue;  // a wake-up a byte: slow, adds nothing
      const std::string what = "before " + std::to_string(s.before) + " body " + std::to_string(s.body) + " block " +
                               std::to_string(block);
      Read read = ReadIt(path, block);
      ASSERT_NE(read.r.buffer, nullptr) << what;
      EXPECT_EQ(read.out, "") << what;
      ASSERT_EQ(read.r.length, file.size()) << what;
      EXPECT_EQ(0, std::memcmp(read.r.buffer, file.data(), file.size())) << what;
      EXPECT_EQ(read.r.buffer[file.size()], 0) << what;
      EXPECT_TRUE(read.r.bodyChecked) << what;
      EXPECT_EQ(read.r.bodyCrc, Crc32Update(file.data() + s.before, s.body, kPackageCrcStart)) << what;
      std::free(read.r.buffer);
    }
  }
}

// Files with no body to check are still read whole; failures say what
// ReadWholeFile says.
TEST(ReadPackageFile, FilesWithoutABodyOrThatCannotBeRead) {
  struct Case {
    const char* what;
    Bytes file;  // empty: not written, or written empty when `write`
    bool write;
    const char* out;  // %s for the path
    bool read;
  };
  Bytes tooLong = PackageFile(10, 20, 3);
  PutLe32(tooLong, 30, 31);  // one more than precedes the trailer
  const Case cases[] = {
      {"seven bytes", Bytes(7, 1), true, "", true},
      {"body longer than the file", tooLong, true, "", true},
      {"empty file", Bytes(), true, "read %s failed!\n", false},
      {"missing file", Bytes(), false, "open %s failed!\n", false},
  };
  testfiles::TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.File(std::string(c.what) + ".bin");
    if (c.write) testfiles::WriteFile(path, c.file);
    Read read = ReadIt(path, 4);
    char want[512];
    std::snprintf(want, sizeof want, c.out, path.c_str());
    EXPECT_EQ(read.out, want) << c.what;
    EXPECT_FALSE(read.r.bodyChecked) << c.what;
    if (!c.read) {
      EXPECT_EQ(read.r.buffer, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(read.r.buffer, nullptr) << c.what;
    ASSERT_EQ(read.r.length, c.file.size()) << c.what;
    EXPECT_EQ(0, std::memcmp(read.r.buffer, c.file.data(), c.file.size())) << c.what;
    std::free(read.r.buffer);
  }
}

}  // namespace
