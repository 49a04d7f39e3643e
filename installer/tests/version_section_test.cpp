// [Version] section: section search, the signature and the DriverVer version.
#include "DriverVersion.h"
#include "InfSections.h"
#include "InfTestUtil.h"

namespace penwick::test {
namespace {

// Fields left out are zero, the same as the parser gives for a version with fewer than four
// fields, so V(1, 5) stands for 1.5.0.0.
DriverVersionNumber V(uint32_t a, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0) {
  DriverVersionNumber v;
  v.field[0] = a;
  v.field[1] = b;
  v.field[2] = c;
  v.field[3] = d;
  return v;
}

// One INF text with the three things ReadVersionSection delivers: its result (1 when the section
// was found, -6 when not), the signature and the DriverVer number.
struct VersionCase {
  const char* name;
  const char* inf;
  int result;
  const wchar_t* signature;
  DriverVersionNumber number;
};

TEST(ReadVersionSection, TableOfInfTexts) {
  const VersionCase cases[] = {
      {"plain", "[Version]\nClass=USB\nProvider=%Maker%\nCatalogFile=usb.cat\n", 1, L"USB%MAKER%USB.CAT", V(0)},
      {"other order gives another signature", "[Version]\nCatalogFile=usb.cat\nClass=USB\nProvider=%Maker%\n", 1,
       L"USB.CATUSB%MAKER%", V(0)},
      {"ClassGuid counted once, decorated CatalogFile counts",
       "[Version]\r\nClassGuid = {AB}\r\nCatalogFile.NTamd64 = a64.cat\r\n", 1, L"{AB}A64.CAT", V(0)},
      {"only the key qualifies a line", "[Version]\nSignature=\"$Windows NT$\"\nX=Provider of class\n", 1, L"",
       V(0)},
      {"a signature word in another key's value", "[Version]\nDriverPackageType=ClassFilter\nClass=A\n", 1, L"A",
       V(0)},
      {"lines without '=' ignored", "[Version]\nClass USB\nProvider\n", 1, L"", V(0)},
      {"value after first '=', trimmed, comment removed", "[Version]\n  Class =  A=B ; note  \n", 1, L"A=B", V(0)},
      {"';' inside quotes is no comment", "[Version]\nProvider=\"A;B\" ; note\n", 1, L"\"A;B\"", V(0)},
      {"blank and comment lines skipped", "[Version]\n\n   \n; Class=Hidden\nClass=Seen\n", 1, L"SEEN", V(0)},
      {"'[' inside a value does not end the section",
       "[Version]\nClass=A\nProvider=\"Maker [Shenzhen]\"\nDriverVer=1/1/2000,2.1\n", 1, L"A\"MAKER [SHENZHEN]\"",
       V(2, 1)},
      {"next section ends it", "[Version]\nClass=A\n[Strings]\nProvider=B\n", 1, L"A", V(0)},
      {"no [Version]", "[Strings]\nClass=A\nDriverVer=1/1/2000,9.9\n", -6, L"", V(0)},
      {"empty file", "", -6, L"", V(0)},
      {"header in any case, indented, with a comment", "  [VERSION] ; here\nClass=A\n", 1, L"A", V(0)},
      {"a comment mentioning [Version] is no header", "; see [Version] below\n[Version]\nClass=A\n", 1, L"A", V(0)},
      {"a value mentioning [Version] is no header", "[Strings]\nS=\"[Version]\"\n", -6, L"", V(0)},
      {"DriverVer", "[Version]\nDriverVer=06/21/2006, 1.2.3\n", 1, L"", V(1, 2, 3)},
      {"later DriverVer wins", "[Version]\nDriverVer=1/1/2001,9.0\nDriverVer=1/1/2000,1.5\n", 1, L"", V(1, 5)},
      {"DriverVer without comma", "[Version]\nDriverVer=06/21/2006\n", 1, L"", V(0)},
      {"DriverVer garbage", "[Version]\nDriverVer=06/21/2006,abc\n", 1, L"", V(0)},
      {"DriverVer negative", "[Version]\nDriverVer=06/21/2006,-3.1\n", 1, L"", V(0)},
      {"DriverVer with a trailing comment", "[Version]\nDriverVer = 1/1/2000 , 2.0.7.1 ; build\n", 1, L"",
       V(2, 0, 7, 1)},
      {"DriverVer reading stops at a stray character", "[Version]\nDriverVer=1/1/2000,1.2-beta.3\n", 1, L"",
       V(1, 2)},
      {"DriverVer fifth field ignored", "[Version]\nDriverVer=1/1/2000,1.2.3.4.5\n", 1, L"", V(1, 2, 3, 4)},
      {"DriverVer ten digits and more", "[Version]\nDriverVer=1/1/2000,11.0.0000.00001\n", 1, L"", V(11, 0, 0, 1)},
      {"DriverVer with a comment naming a signature key", "[Version]\nDriverVer=1/1/2000,1.0 ; class driver\n", 1,
       L"", V(1)},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.name);
    OpenInf inf(c.inf);
    VersionSignature sig = L"stale";
    DriverVersionNumber number = V(7, 7, 7, 7);
    EXPECT_EQ(ReadVersionSection(sig, number), c.result);
    EXPECT_EQ(Narrow(sig), Narrow(c.signature));
    EXPECT_EQ(ToString(number), ToString(c.number));
  }
}

TEST(ReadVersionSection, SeekSectionLeavesTheFileBehindTheHeader) {
  OpenInf inf("a\n[Strings]\nafter\n");
  // The header matches although its case differs, and the next read returns the line after it.
  // ReadVersionSection depends on this position.
  ASSERT_EQ(SeekSection(L"[strings]"), 1);
  CString line;
  ASSERT_TRUE(theInfFile.ReadString(line));
  EXPECT_EQ(line, CString(L"after"));
  // A failed search has to go through the whole file, so the next call only succeeds because it
  // rewinds first.
  EXPECT_EQ(SeekSection(L"[Version]"), 0);
  // The search text need not be a section header: here it finds the ordinary first line.
  EXPECT_EQ(SeekSection(L"a"), 1);  // starts from the beginning each time
}

// The first field that differs decides, from left to right. For 1.2.10 and 1.3.0 that is 2 against
// 3, and the 10 is never looked at. Fields are full 32-bit numbers, so 65536 ranks above
// 65535.65535.65535.65535.
TEST(DriverVersion, ComparedFieldByField) {
  struct Case {
    const wchar_t* older;
    const wchar_t* newer;
  } cases[] = {
      {L"1.2.10", L"1.3.0"},           // not 1210 vs 130
      {L"1.2.9", L"1.2.10"},
      {L"11.0.0000.00000", L"11.0.0000.00001"},  // both beyond any 32-bit decimal
      {L"1", L"1.0.0.1"},
      {L"", L"0.0.0.1"},
      {L"4294967295.0", L"4294967295.1"},
      {L"65535.65535.65535.65535", L"65536"},
  };
  for (const Case& c : cases) {
    EXPECT_LT(CompareDriverVersions(ParseDriverVersion(c.older), ParseDriverVersion(c.newer)), 0)
        << Narrow(c.older) << " vs " << Narrow(c.newer);
    // The swapped order is checked too, so a comparison that gives the same sign for both
    // directions cannot pass.
    EXPECT_GT(CompareDriverVersions(ParseDriverVersion(c.newer), ParseDriverVersion(c.older)), 0);
  }
  // Missing fields equal explicit zeros and leading zeros do not matter, so versions written
  // differently can still be equal.
  EXPECT_EQ(CompareDriverVersions(ParseDriverVersion(L"1.2"), ParseDriverVersion(L"1.2.0.0")), 0);
  EXPECT_EQ(CompareDriverVersions(ParseDriverVersion(L"01.002"), ParseDriverVersion(L"1.2")), 0);
}

}  // namespace
}  // namespace penwick::test
