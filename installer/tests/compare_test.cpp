// CompareWithInstalled on the fake platform.
#include "FakePlatform.h"
#include "InfCompare.h"
#include "StdioFile.h"

#include <gtest/gtest.h>

namespace penwick::test {
namespace {

// Class and version are the only parts that vary, so a test makes two texts unrelated by changing
// the class and orders two related ones by the version alone.
std::string Inf(const std::string& cls, const std::string& version) {
  return "[Version]\r\nClass=" + cls + "\r\nProvider=%Maker%\r\nCatalogFile=x.cat\r\nDriverVer=01/01/2020," + version +
         "\r\n";
}

struct CompareCase {
  const char* name;
  std::vector<std::string> installed;  // contents; "!" cannot be opened
  // 1 when no installed INF matches, 2 when the matching ones are all older, 3 when at least one
  // match is the same or newer, -5 when an INF cannot be opened.
  int result;
};

TEST(CompareWithInstalled, TableOnTheFake) {
  const std::string package = Inf("USB", "1.2.10");
  const CompareCase cases[] = {
      {"empty list", {}, 1},
      {"no match", {Inf("Net", "9.0"), Inf("USB2", "9.0")}, 1},
      {"only older", {Inf("USB", "1.2.9"), Inf("usb", "1.0")}, 2},
      {"older by field, not by digits", {Inf("USB", "1.2.3.999")}, 2},
      {"same", {Inf("USB", "1.2.10")}, 3},
      {"one older one newer", {Inf("USB", "1.0"), Inf("USB", "1.3.0"), Inf("Net", "1.0")}, 3},
      {"case of the letters aside", {"[Version]\nclass=usb\nprovider=%maker%\ncatalogfile=X.CAT\n"
                                     "DriverVer=1/1/2020,2.0\n"},
       3},
      {"unreadable after a match", {Inf("USB", "9.9"), "!"}, -5},
      {"unreadable first", {"!", Inf("USB", "9.9")}, -5},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    // The doubled backslash is how the installer spells package paths; the fake matches it as a
    // single one.
    fake.AddFile("C:\\P\\\\X64\\pkg.inf", package);
    CStringArray installed;
    for (size_t i = 0; i < c.installed.size(); ++i) {
      const std::string path = "C:\\Windows\\inf\\oem" + std::to_string(i) + ".inf";
      if (c.installed[i] == "!")
        fake.AddUnopenable(path);
      else
        fake.AddFile(path, c.installed[i]);
      installed.push_back(Widen(path));
    }
    EXPECT_EQ(CompareWithInstalled(fake, L"C:\\P\\\\X64\\pkg.inf", installed), c.result);
    EXPECT_FALSE(theInfFile.IsOpen());
    // The index may only save reading, so the same comparison through it has to give the same
    // result, the -5 cases included.
    InstalledInfIndex index(installed);
    EXPECT_EQ(CompareWithInstalled(fake, L"C:\\P\\\\X64\\pkg.inf", installed, &index), c.result);
  }
}

TEST(CompareWithInstalled, PackageWithoutVersionSectionAndUnopenablePackage) {
  FakePlatform fake;
  fake.AddFile("C:\\P\\bare.inf", "[Strings]\nA=B\n");
  fake.AddFile("C:\\Windows\\inf\\oem1.inf", "; nothing here\n");
  const CStringArray installed{L"C:\\Windows\\inf\\oem1.inf"};
  // Without [Version] on either side nothing is known to be the same package.
  EXPECT_EQ(CompareWithInstalled(fake, L"C:\\P\\bare.inf", installed), 1);
  fake.AddFile("C:\\P\\empty.inf", "[Version]\nSignature=\"$Windows NT$\"\n");
  EXPECT_EQ(CompareWithInstalled(fake, L"C:\\P\\empty.inf", installed), 1);
  fake.AddFile("C:\\Windows\\inf\\oem2.inf", "[Version]\n");
  EXPECT_EQ(CompareWithInstalled(fake, L"C:\\P\\empty.inf", {L"C:\\Windows\\inf\\oem2.inf"}), 3);
  fake.AddUnopenable("C:\\Windows\\inf\\oem9.inf");
  EXPECT_EQ(CompareWithInstalled(fake, L"C:\\P\\bare.inf", {L"C:\\Windows\\inf\\oem9.inf"}), -5);
  EXPECT_EQ(CompareWithInstalled(fake, L"C:\\P\\missing.inf", installed), -5);
  EXPECT_EQ(CompareWithInstalled(fake, L"C:\\P\\missing.inf", {}), -5);
}

TEST(CompareWithInstalled, IndexReadsEachInstalledInfOnce) {
  FakePlatform fake;
  CStringArray installed;
  for (int i = 0; i < 20; ++i) {
    const std::string path = "C:\\Windows\\inf\\oem" + std::to_string(i) + ".inf";
    fake.AddFile(path, Inf("C" + std::to_string(i), "1.0"));
    installed.push_back(Widen(path));
  }
  fake.AddFile("C:\\P\\a.inf", Inf("C7", "2.0"));
  fake.AddFile("C:\\P\\b.inf", Inf("C9", "1.0"));
  InstalledInfIndex index(installed);
  EXPECT_EQ(CompareWithInstalled(fake, L"C:\\P\\a.inf", installed, &index), 2);
  EXPECT_EQ(CompareWithInstalled(fake, L"C:\\P\\b.inf", installed, &index), 3);
  // 20 installed INFs plus the 2 packages; reading the installed ones again for the second package
  // would raise the count.
  EXPECT_EQ(fake.opens, 22);
}

TEST(CompareWithInstalled, ReadErrorLeavesNoFileOpen) {
  FakePlatform fake;
  fake.AddFile("C:\\P\\a.inf", Inf("USB", "1.0"));
  fake.AddUnreadable("C:\\Windows\\inf\\oem1.inf");
  // A file that opens but cannot be read throws instead of giving -5. The shared theInfFile must
  // still be closed on the way out, or it would stay open for whatever uses it next.
  EXPECT_THROW(CompareWithInstalled(fake, L"C:\\P\\a.inf", {L"C:\\Windows\\inf\\oem1.inf"}), FileReadError);
  EXPECT_FALSE(theInfFile.IsOpen());
}

}  // namespace
}  // namespace penwick::test
