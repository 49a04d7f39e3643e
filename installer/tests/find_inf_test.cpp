// Folder listings: INF files and the "adb" copy.
#include "FakePlatform.h"
#include "InfFiles.h"

#include <gtest/gtest.h>

namespace penwick::test {
namespace {

using V = std::vector<std::string>;

V Narrowed(const CStringArray& list) {
  V out;
  for (const CString& s : list) out.push_back(Narrow(s));
  return out;
}

TEST(FindInfFiles, NamesEndingInInfInAnyCase) {
  FakePlatform fake;
  for (const char* name : {"b.inf", "A.INF", "c.Inf", "readme.txt", "noDotinf", "inf", "in", "oem7.inf",
                           "OEM8.inf", "x.inf.bak", "z.inf"})
    fake.AddFile(std::string("C:\\P\\") + name, "");
  fake.AddFolder("C:\\P\\sub.inf");
  fake.AddFile("C:\\P\\sub.inf\\inner.inf", "");

  CStringArray all{L"C:\\earlier.inf"};
  EXPECT_EQ(FindInfFiles(fake, L"C:\\P\\", L"", all), 1);
  EXPECT_EQ(Narrowed(all), (V{"C:\\earlier.inf", "C:\\P\\b.inf", "C:\\P\\A.INF", "C:\\P\\c.Inf",
                              "C:\\P\\noDotinf", "C:\\P\\inf",
                              "C:\\P\\oem7.inf", "C:\\P\\OEM8.inf", "C:\\P\\z.inf"}));

  CStringArray oem;
  EXPECT_EQ(FindInfFiles(fake, L"C:\\P\\", L"oem", oem), 1);
  EXPECT_EQ(Narrowed(oem), V{"C:\\P\\oem7.inf"});
}

TEST(FindInfFiles, EmptyMissingAndTooLongFolders) {
  FakePlatform fake;
  // Adding the subfolder also creates C:\Only, which then exists but holds no file: a successful
  // listing with no results, unlike the missing folder below.
  fake.AddFolder("C:\\Only\\sub");
  CStringArray list;
  EXPECT_EQ(FindInfFiles(fake, L"C:\\Only\\", L"", list), 1);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(FindInfFiles(fake, L"C:\\Missing\\", L"", list), 0);
  EXPECT_TRUE(list.empty());

  // The pattern "<folder>*.*" must fit 260 characters with its terminator.
  const std::string deep = "C:\\" + std::string(252, 'd') + "\\";  // 256 characters
  fake.AddFile(deep + "a.inf", "");
  // This file exists in the longer folder, so the 0 expected for that folder can come only from
  // its length.
  fake.AddFile(deep.substr(0, deep.size() - 1) + "e\\a.inf", "");
  fake.log.clear();
  EXPECT_EQ(FindInfFiles(fake, Widen(deep), L"", list), 1);
  EXPECT_EQ(list.size(), 1u);
  // 256 + 3 for "*.*" + 1 for the terminator is exactly 260 and fits; one more character makes
  // 261.
  const std::string deeper = deep.substr(0, deep.size() - 1) + "e\\";  // 257
  EXPECT_EQ(FindInfFiles(fake, Widen(deeper), L"", list), 0);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(fake.log.size(), 1u);  // refused without a listing
}

// A copy that fails is still attempted and logged, and neither stops the files after it nor
// changes the result of 1. Only a folder that cannot be listed gives 0.
TEST(CopyAdbFiles, EveryFileReplacedFailuresPassedOver) {
  FakePlatform fake;
  fake.AddFile("C:\\T\\adb\\adb.exe", "new exe");
  fake.AddUnopenable("C:\\T\\adb\\locked.dll");
  fake.AddFile("C:\\T\\adb\\AdbWinApi.dll", "dll");
  fake.AddFolder("C:\\T\\adb\\sub");
  fake.AddFile("C:\\T\\adb\\sub\\deep.txt", "");
  // An older copy is already in place, so the content check below proves that it is overwritten.
  fake.AddFile("C:\\Windows\\adb.exe", "old exe");

  EXPECT_EQ(CopyAdbFiles(fake, L"C:\\T\\\\adb\\"), 1);
  EXPECT_EQ(fake.log, (V{"ListFolder C:\\T\\\\adb\\*.*",
                         "CopyFile C:\\T\\\\adb\\adb.exe -> C:\\Windows\\adb.exe",
                         "CopyFile C:\\T\\\\adb\\locked.dll -> C:\\Windows\\locked.dll",
                         "CopyFile C:\\T\\\\adb\\AdbWinApi.dll -> C:\\Windows\\AdbWinApi.dll"}));
  EXPECT_EQ(fake.FileContent("C:\\Windows\\adb.exe"), "new exe");
  EXPECT_EQ(fake.FileContent("C:\\Windows\\AdbWinApi.dll"), "dll");
  EXPECT_FALSE(fake.HasFile("C:\\Windows\\deep.txt"));

  EXPECT_EQ(CopyAdbFiles(fake, L"C:\\None\\adb\\"), 0);
}

}  // namespace
}  // namespace penwick::test
