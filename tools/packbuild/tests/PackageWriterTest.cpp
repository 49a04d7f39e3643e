#include "Crc32.h"
#include "Package.h"
#include "PackageWriter.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

using namespace packbuild;
using Bytes = std::vector<unsigned char>;

namespace {

TEST(PackageWriter, PackThenListRoundTrips) {
  testfiles::TempDir dir;
  const Bytes exe = testfiles::Pattern(777, 1), image = testfiles::Pattern(4096, 2), lib = testfiles::Pattern(300, 3);
  const Bytes devices = testfiles::Pattern(55, 4);
  const PackInput in[] = {{station::kImageName, image.data(), image.size()},
                          {station::kLibraryName, lib.data(), lib.size()},
                          {station::kDeviceListName, devices.data(), devices.size()},
                          {"extra", nullptr, 0}};
  const std::string out = dir.File("packed.exe");
  PackSummary written{};
  ASSERT_EQ(WritePackage(out.c_str(), exe.data(), exe.size(), in, 4, &written), "");
  EXPECT_EQ(written.exeSize, exe.size());
  EXPECT_EQ(written.bodyLength, 4096u + 300 + 55 + 4 * 8 + 8);
  EXPECT_EQ(written.fileSize, exe.size() + written.bodyLength + 8);
  EXPECT_EQ(testfiles::NamesIn(dir.path()), std::set<std::string>{"packed.exe"});

  const Bytes file = testfiles::ReadFile(out);
  ASSERT_EQ(file.size(), written.fileSize);
  EXPECT_EQ(0, std::memcmp(file.data(), exe.data(), exe.size()));
  // Trailer: L, then the CRC of the body from the package start value.
  const unsigned char* trailer = file.data() + file.size() - 8;
  uint32_t l, crc;
  std::memcpy(&l, trailer, 4);
  std::memcpy(&crc, trailer + 4, 4);
  EXPECT_EQ(l, written.bodyLength);
  EXPECT_EQ(crc, station::Crc32Update(trailer - l, l, station::kPackageCrcStart));
  EXPECT_EQ(crc, written.crc);

  std::vector<ListedRecord> records;
  PackSummary listed{};
  ASSERT_EQ(ListPackage(out.c_str(), &records, &listed), "");
  EXPECT_EQ(listed.exeSize, exe.size());
  EXPECT_EQ(listed.crc, written.crc);
  ASSERT_EQ(records.size(), 4u);
  const char* names[] = {"zip.img", "AdbWinApi.dll", "DeviceList.dat", nullptr};
  uint64_t offset = exe.size();
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(records[i].key, station::NameKey(in[i].name));
    EXPECT_EQ(records[i].size, in[i].size);
    EXPECT_EQ(records[i].offset, offset);
    if (names[i])
      EXPECT_STREQ(records[i].name, names[i]);
    else
      EXPECT_EQ(records[i].name, nullptr);
    offset += in[i].size + 8;
  }

  // The station reads the same file back.
  station::PackageContents c{};
  ASSERT_EQ(station::OpenPackage(out.c_str(), &c), nullptr);
  EXPECT_EQ(Bytes(c.imageData, c.imageData + c.imageSize), image);
  EXPECT_EQ(Bytes(c.deviceListData, c.deviceListData + c.deviceListSize), devices);
  std::free(c.fileBuffer);
}

TEST(PackageWriter, ListFindsDamage) {
  testfiles::TempDir dir;
  const Bytes image = testfiles::Pattern(1000, 5);
  const PackInput in[] = {{station::kImageName, image.data(), image.size()}};
  const std::string out = dir.File("packed.exe");
  // With no executable the body starts at offset 0, and a null summary is allowed.
  ASSERT_EQ(WritePackage(out.c_str(), nullptr, 0, in, 1, nullptr), "");
  Bytes file = testfiles::ReadFile(out);
  // Offset 500 lies inside the image data, which spans 8 to 1007. The trailer stays intact, so the
  // CRC check is what has to catch the change.
  file[500] ^= 4;
  testfiles::WriteFile(out, file);
  std::vector<ListedRecord> records;
  EXPECT_NE(ListPackage(out.c_str(), &records, nullptr).find("CRC"), std::string::npos);
  // The CRC is compared before the records are listed, so a damaged body yields none.
  EXPECT_TRUE(records.empty());
  // Five bytes cannot hold the eight-byte trailer.
  testfiles::WriteFile(out, Bytes(5, 1));
  EXPECT_NE(ListPackage(out.c_str(), nullptr, nullptr), "");
}

TEST(PackageWriter, FailuresLeaveNoOutput) {
  testfiles::TempDir dir;
  const unsigned char byte = 0;
  // Too large for a record: refused before anything is written (the data
  // is never touched).
  const PackInput huge[] = {{station::kImageName, &byte, 0x100000000ull}};
  const std::string out = dir.File("packed.exe");
  EXPECT_NE(WritePackage(out.c_str(), &byte, 1, huge, 1, nullptr), "");
  EXPECT_TRUE(testfiles::NamesIn(dir.path()).empty());

  const std::string nowhere = dir.File("no/such/dir/packed.exe");
  const PackInput one[] = {{station::kImageName, &byte, 1}};
  EXPECT_NE(WritePackage(nowhere.c_str(), &byte, 1, one, 1, nullptr), "");
  EXPECT_TRUE(testfiles::NamesIn(dir.path()).empty());

  // The output's name held by a folder: the final rename fails, and the
  // written temporary goes with it.
  const std::string folder = dir.File("taken");
  std::filesystem::create_directory(folder);
  testfiles::WriteFile(folder + "/inside", Bytes(1, 0));
  EXPECT_NE(WritePackage(folder.c_str(), &byte, 1, one, 1, nullptr), "");
  EXPECT_EQ(testfiles::NamesIn(dir.path()), std::set<std::string>{"taken"});
}

// A file of someone else's beside the output, at a name a temporary could
// have (OUT.partial), is never opened: it keeps its bytes and its place, and
// the package lands at the output alone.
TEST(PackageWriter, FileAtATemporaryNameIsLeftAlone) {
  testfiles::TempDir dir;
  const Bytes image = testfiles::Pattern(2000, 6), theirs = testfiles::Pattern(3000, 7);
  const PackInput in[] = {{station::kImageName, image.data(), image.size()}};
  const std::string out = dir.File("packed.exe");
  testfiles::WriteFile(out + ".partial", theirs);
  ASSERT_EQ(WritePackage(out.c_str(), nullptr, 0, in, 1, nullptr), "");
  EXPECT_EQ(testfiles::ReadFile(out + ".partial"), theirs);
  EXPECT_EQ(testfiles::NamesIn(dir.path()), (std::set<std::string>{"packed.exe", "packed.exe.partial"}));
  EXPECT_EQ(ListPackage(out.c_str(), nullptr, nullptr), "");
}

}  // namespace
