#include "Crc32.h"
#include "Package.h"
#include "PackageWriter.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#ifndef _WIN32
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace station;
using Bytes = std::vector<unsigned char>;

namespace {

struct PackageFiles {
  // The four sizes differ, so an entry mistaken for another already fails on its length.
  Bytes exe = testfiles::Pattern(3000, 1);
  Bytes image = testfiles::Pattern(5000, 2);
  Bytes library = testfiles::Pattern(700, 3);
  Bytes devices = testfiles::Pattern(55, 4);
};

// A packed program file written by the package builder.
Bytes Packed(const PackageFiles& f, bool withImage = true) {
  testfiles::TempDir dir;
  const std::string out = dir.File("packed.exe");
  std::vector<packbuild::PackInput> entries;
  // The image goes first when present. The check that it starts 8 bytes after the exe, and the
  // damage offsets counted from the exe's end, depend on this order.
  if (withImage) entries.push_back({kImageName, f.image.data(), f.image.size()});
  entries.push_back({kLibraryName, f.library.data(), f.library.size()});
  entries.push_back({kDeviceListName, f.devices.data(), f.devices.size()});
  const std::string err =
      packbuild::WritePackage(out.c_str(), f.exe.data(), f.exe.size(), entries.data(), entries.size(), nullptr);
  // An ASSERT would not compile in a function that returns a value, so a builder error is recorded
  // here and the test goes on.
  EXPECT_EQ(err, "");
  return testfiles::ReadFile(out);
}

// Overwrites four bytes in place, lowest first, so 100 becomes 64 00 00 00 in hex. The vector is
// not grown: at + 3 must already lie inside it.
void PutLe32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

struct OpenResult {
  const char* text;
  PackageContents contents;
  std::string out;  // standard output during the call
};

// A null text means success, and then the caller frees contents.fileBuffer with std::free.
OpenResult Open(const std::string& path) {
  OpenResult r{};
  // Earlier output is flushed before the redirect and the call's own output before it ends, so
  // that r.out holds just what OpenPackage printed.
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  r.text = OpenPackage(path.c_str(), &r.contents);
  std::fflush(stdout);
  r.out = testing::internal::GetCapturedStdout();
  return r;
}

bool Same(const unsigned char* p, uint32_t n, const Bytes& want) {
  // The length is compared before the bytes, so memcmp reads no further than want. A null pointer
  // never matches, even against an empty want.
  return p && n == want.size() && std::memcmp(p, want.data(), n) == 0;
}

TEST(OpenPackage, GoodPackageGivesEntriesInsideTheFileBuffer) {
  const PackageFiles f;
  const Bytes packed = Packed(f);
  testfiles::TempDir dir;
  const std::string path = dir.File("station.exe");
  testfiles::WriteFile(path, packed);

  OpenResult r = Open(path);
  ASSERT_EQ(r.text, nullptr);
  const PackageContents& c = r.contents;
  ASSERT_NE(c.fileBuffer, nullptr);
  EXPECT_TRUE(Same(c.imageData, c.imageSize, f.image));
  EXPECT_TRUE(Same(c.libraryData, c.librarySize, f.library));
  EXPECT_TRUE(Same(c.deviceListData, c.deviceListSize, f.devices));
  EXPECT_EQ(c.imageTotal, f.image.size());
  // Used in place: the image starts right after the exe and its header.
  EXPECT_EQ(c.imageData, c.fileBuffer + f.exe.size() + 8);
  EXPECT_EQ(0, std::memcmp(c.fileBuffer, packed.data(), packed.size()));
  // The buffer is one byte longer than the file, and that byte is a NUL.
  EXPECT_EQ(c.fileBuffer[packed.size()], 0);
  EXPECT_EQ(r.out, "");
  // The entries point into this buffer, so one free releases them all and has to come after their
  // last use.
  std::free(c.fileBuffer);
}

TEST(OpenPackage, PackageWithoutImageLoads) {
  const PackageFiles f;
  testfiles::TempDir dir;
  const std::string path = dir.File("station.exe");
  testfiles::WriteFile(path, Packed(f, false));
  OpenResult r = Open(path);
  ASSERT_EQ(r.text, nullptr);
  // A missing image is no error: its pointer is null and its sizes are 0, while the other entries
  // load as usual.
  EXPECT_EQ(r.contents.imageData, nullptr);
  EXPECT_EQ(r.contents.imageSize, 0u);
  EXPECT_EQ(r.contents.imageTotal, 0u);
  EXPECT_TRUE(Same(r.contents.libraryData, r.contents.librarySize, f.library));
  std::free(r.contents.fileBuffer);
}

struct BadCase {
  const char* what;
  // Gets the good file and its parts by const reference and returns a new file, so one row's
  // damage can't reach the next.
  std::function<Bytes(const Bytes& packed, const PackageFiles& f)> make;
  const char* text;
  const char* out;  // expected standard output, %s for the path
};

TEST(OpenPackage, DamagedOrMissingPackagesFail) {
  const char* destroyed = "This file has been destroyed!";
  const char* openFailed = "Open image failed";
  // The flips hit, in turn, image data, the second key byte of the first record, the terminator's
  // last byte and the CRC's top byte. The zero trailer claims an empty body, which fits the file
  // but has no terminator. A length may be at most the file size less 8: a 100-byte file allows
  // 92, and the "one past" row would store 93. An empty file counts as a failed read, not as
  // damage.
  const BadCase cases[] = {
      {"flipped image byte", [](const Bytes& p, const PackageFiles& f) { Bytes b = p; b[f.exe.size() + 100] ^= 1; return b; }, destroyed, ""},
      {"flipped record header", [](const Bytes& p, const PackageFiles& f) { Bytes b = p; b[f.exe.size() + 5] ^= 0x80; return b; }, destroyed, ""},
      {"flipped terminator", [](const Bytes& p, const PackageFiles&) { Bytes b = p; b[b.size() - 9] ^= 1; return b; }, destroyed, ""},
      {"flipped stored CRC", [](const Bytes& p, const PackageFiles&) { Bytes b = p; b[b.size() - 1] ^= 1; return b; }, destroyed, ""},
      {"plain exe", [](const Bytes&, const PackageFiles& f) { return f.exe; }, destroyed, ""},
      {"zero trailer", [](const Bytes&, const PackageFiles& f) { Bytes b = f.exe; b.resize(b.size() + 8, 0); return b; }, destroyed, ""},
      {"huge L", [](const Bytes& p, const PackageFiles&) { Bytes b = p; PutLe32(b, b.size() - 8, 0xFFFFFFFFu); return b; }, destroyed, ""},
      {"L one past the file", [](const Bytes& p, const PackageFiles&) { Bytes b = p; PutLe32(b, b.size() - 8, static_cast<uint32_t>(b.size() - 7)); return b; }, destroyed, ""},
      {"seven bytes", [](const Bytes&, const PackageFiles&) { return Bytes(7, 0); }, destroyed, ""},
      {"empty file", [](const Bytes&, const PackageFiles&) { return Bytes(); }, openFailed, "read %s failed!\n"},
  };
  const PackageFiles f;
  const Bytes packed = Packed(f);
  testfiles::TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.File("station.exe");
    testfiles::WriteFile(path, c.make(packed, f));
    OpenResult r = Open(path);
    ASSERT_NE(r.text, nullptr) << c.what;
    EXPECT_STREQ(r.text, c.text) << c.what;
    char want[512];
    // The row's text is itself the format, so a row without %s ignores the path and expects no
    // output.
    std::snprintf(want, sizeof want, c.out, path.c_str());
    EXPECT_EQ(r.out, want) << c.what;
    EXPECT_EQ(r.contents.fileBuffer, nullptr) << c.what;
  }

  // A missing file returns the same text as an empty one; only the printed line, "open" instead of
  // "read", tells them apart.
  const std::string missing = dir.File("missing.exe");
  OpenResult r = Open(missing);
  EXPECT_STREQ(r.text, openFailed);
  EXPECT_EQ(r.out, "open " + missing + " failed!\n");
}

// A package over several read blocks: the CRC taken while reading sees a
// flipped byte in any block, and an intact one loads.
TEST(OpenPackage, PackageOverSeveralReadBlocks) {
  PackageFiles f;
  f.image = testfiles::Pattern(2 * kPackageReadBlock + kPackageReadBlock / 2, 7);
  const Bytes packed = Packed(f);
  testfiles::TempDir dir;
  const std::string path = dir.File("station.exe");
  testfiles::WriteFile(path, packed);
  OpenResult good = Open(path);
  ASSERT_EQ(good.text, nullptr);
  EXPECT_TRUE(Same(good.contents.imageData, good.contents.imageSize, f.image));
  std::free(good.contents.fileBuffer);

  const size_t flips[] = {f.exe.size() + 8, kPackageReadBlock - 1, kPackageReadBlock, 2 * kPackageReadBlock + 5,
                          packed.size() - 9};
  for (size_t at : flips) {
    Bytes b = packed;
    b[at] ^= 0x20;
    testfiles::WriteFile(path, b);
    OpenResult r = Open(path);
    EXPECT_STREQ(r.text, "This file has been destroyed!") << "flip at " << at;
    EXPECT_EQ(r.out, "") << "flip at " << at;
  }
}

// A body whose CRC is right but whose records do not end inside it (a
// builder fault, not damage in transit) must still not load.
TEST(OpenPackage, BodyWithGoodCrcButCutRecordFails) {
  Bytes file = testfiles::Pattern(100, 5);
  Bytes body = {0x10, 0, 0, 0, 1, 2, 3, 4, 9, 9, 9, 9};  // claims 16 data bytes, has 4
  file.insert(file.end(), body.begin(), body.end());
  file.resize(file.size() + 8);
  // The file is now 100 + 12 + 8 = 120 bytes, with the length 12 at offset 112 and the CRC at 116.
  // Since both are right, the refusal has to come from the record, which would need 8 + 16 = 24
  // bytes of a 12-byte body.
  PutLe32(file, file.size() - 8, static_cast<uint32_t>(body.size()));
  PutLe32(file, file.size() - 4, Crc32Update(body.data(), body.size(), kPackageCrcStart));
  testfiles::TempDir dir;
  const std::string path = dir.File("station.exe");
  testfiles::WriteFile(path, file);
  EXPECT_STREQ(Open(path).text, "This file has been destroyed!");
}

TEST(ReadWholeFile, AddsNulAndReportsLength) {
  testfiles::TempDir dir;
  const std::string path = dir.File("f.bin");
  const Bytes data = testfiles::Pattern(1000, 6);
  testfiles::WriteFile(path, data);
  size_t length = 0;
  unsigned char* buf = ReadWholeFile(path.c_str(), &length);
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(length, data.size());
  EXPECT_EQ(0, std::memcmp(buf, data.data(), data.size()));
  EXPECT_EQ(buf[length], 0);
  std::free(buf);
}

#ifndef _WIN32
// A FIFO that nothing writes to is a failed read at once, for the whole-file
// reader and for the package reader alike, never a wait for a writer. The
// reads run in a child with a deadline, so a wait fails the case instead of
// holding the run.
TEST(ReadWholeFile, FifoIsAFailedReadWithoutWaiting) {
  testfiles::TempDir dir;
  const std::string fifo = dir.File("ff"), out = dir.File("stdout");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  std::fflush(stdout);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!std::freopen(out.c_str(), "w", stdout)) _exit(3);
    size_t length = 0;
    const bool wholeRefused = ReadWholeFile(fifo.c_str(), &length) == nullptr;
    PackageContents c{};
    const char* text = OpenPackage(fifo.c_str(), &c);
    std::fflush(stdout);
    _exit(wholeRefused && text && !std::strcmp(text, "Open image failed") ? 0 : 1);
  }
  int status = 0;
  pid_t done = 0;
  for (int ms = 0; ms < 20000 && (done = waitpid(child, &status, WNOHANG)) == 0; ++ms) usleep(1000);
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the reads of a FIFO were still waiting after 20 s";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  const Bytes said = testfiles::ReadFile(out);
  const std::string once = "read " + fifo + " failed!\n";
  EXPECT_EQ(std::string(said.begin(), said.end()), once + once);
}
#endif

#ifdef _WIN32
// A 32-bit station cannot hold a 3 GiB file: the allocation fails and the
// package answers "Open image failed" instead of crashing.
TEST(OpenPackage, FileTooLargeForTheProcessFailsCleanly) {
  if (sizeof(void*) != 4) GTEST_SKIP() << "64-bit process";
  testfiles::TempDir dir;
  const std::string path = dir.File("huge.exe");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(_fseeki64(f, 3ll << 30, SEEK_SET), 0);
  std::fputc(0, f);
  std::fclose(f);
  OpenResult r = Open(path);
  EXPECT_STREQ(r.text, "Open image failed");
  EXPECT_EQ(r.out, "read " + path + " failed!\n");
}
#endif

}  // namespace
