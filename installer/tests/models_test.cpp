// [Manufacturer] values and models sections, by build.
#include "InfSections.h"
#include "InfTestUtil.h"

namespace penwick::test {
namespace {

using V = std::vector<std::string>;

// Turns the wide strings into byte strings, so that lists can be compared with plain literals and
// print readably when a test fails.
V Narrowed(const CStringArray& list) {
  V out;
  for (const CString& s : list) out.push_back(Narrow(s));
  return out;
}

// Every hardware id of every [Manufacturer] value, as the legacy path reads them.
V HardwareIds(const std::string& inf, TargetBuild build) {
  // The readers below take no file argument: they read the INF text that this object has made
  // current, so it has to live until the last of them has run.
  OpenInf open(inf);
  CStringArray values;
  CStringArray ids;
  ReadManufacturerSection(values, build);
  // Ids are appended to the one list, so the result follows the order of the manufacturer values
  // and then the order of the lines in each models section.
  for (const CString& value : values) ReadModelsSection(value, ids, build);
  return Narrowed(ids);
}

// The plain section holds a different id from the decorated ones, so the ids returned show which
// section was read. The comment line and the line without a comma must add nothing.
const char kMakerInf[] =
    "[Version]\nClass=USB\n\n"
    "[Manufacturer]\n%Maker%=Maker, NTx86, NTamd64\n\n"
    "[Maker]\n%Plain% = Inst, USB\\VID_0001&PID_0001\n\n"
    "[Maker.NTx86]\n%Dev% = Inst, USB\\VID_1234&PID_5678&MI_01\n\n"
    "[Maker.NTamd64]\n"
    "; comment line\n"
    "%Dev% = Install_Section, USB\\VID_1234&PID_5678&MI_01\n"
    "%Two% = Inst , USB\\VID_1234&PID_0002 , USB\\Compat_01 \n"
    "NoCommaLine = Inst\n"
    "\n[Strings]\nMaker=\"M\"\n";

TEST(ManufacturerSection, ValuesByBuild) {
  struct Case {
    const char* line;
    const char* x64;
    const char* x86;
  } cases[] = {
      {"%Maker%=Maker, NTx86, NTamd64", "Maker, NTx86, NTamd64", "Maker"},
      {"%Maker% = Maker", "Maker", "Maker"},
      {"A,B=C", "C", ""},   // ',' before '='
      {"A= Maker ,NTamd64 ; note", "Maker ,NTamd64", "Maker"},  // the comment is no decoration
      {"A=", "", ""},
  };
  for (const Case& c : cases) {
    const std::string inf = std::string("[Manufacturer]\n") + c.line + "\nNoEquals\n[Next]\nX=Y\n";
    for (TargetBuild build : {TargetBuild::X64, TargetBuild::X86}) {
      OpenInf open(inf);
      CStringArray values{L"stale"};
      EXPECT_EQ(ReadManufacturerSection(values, build), 1);
      EXPECT_EQ(Narrowed(values), V{build == TargetBuild::X64 ? c.x64 : c.x86}) << c.line;
    }
  }
  OpenInf none("[Version]\nClass=A\n");
  CStringArray values{L"stale"};
  EXPECT_EQ(ReadManufacturerSection(values, TargetBuild::X64), 0);
  EXPECT_TRUE(values.empty());
}

// X64 takes the last amd64 decoration and upper-cases the header, while a value without one gives
// "[]". X86 only puts brackets around the value, so it relies on ReadManufacturerSection having
// cut the decorations off first.
TEST(ModelsSection, HeaderByBuild) {
  struct Case {
    const wchar_t* value;
    const char* x64;
    const char* x86;
  } cases[] = {
      {L"Maker, NTx86, NTamd64", "[MAKER.NTAMD64]", "[Maker, NTx86, NTamd64]"},
      {L"Maker", "[]", "[Maker]"},
      {L"Maker,NTamd64,NTamd64.6.0", "[MAKER.NTAMD64.6.0]", "[Maker,NTamd64,NTamd64.6.0]"},
      {L"amd64", "[]", "[amd64]"},  // the first field is the name, never a decoration
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Narrow(ModelsSectionHeader(c.value, TargetBuild::X64)), c.x64);
    EXPECT_EQ(Narrow(ModelsSectionHeader(c.value, TargetBuild::X86)), c.x86);
  }
}

TEST(ModelsSection, HardwareIdsPerBuildFromOneInf) {
  EXPECT_EQ(HardwareIds(kMakerInf, TargetBuild::X64),
            (V{"USB\\VID_1234&PID_5678&MI_01", "USB\\VID_1234&PID_0002"}));  // no compatible id
  EXPECT_EQ(HardwareIds(kMakerInf, TargetBuild::X86), (V{"USB\\VID_0001&PID_0001"}));
}

TEST(ModelsSection, DecoratedSectionsOnlyGiveNoX86Ids) {
  const std::string inf =
      "[Manufacturer]\n%Maker%=Maker, NTx86, NTamd64\n"
      "[Maker.NTx86]\nD=I, USB\\X86\n[Maker.NTamd64]\nD=I, USB\\AMD64\n";
  EXPECT_EQ(HardwareIds(inf, TargetBuild::X86), V{});
  EXPECT_EQ(HardwareIds(inf, TargetBuild::X64), V{"USB\\AMD64"});
  // The reverse case: an undecorated value gives the header "[]" on X64, so the plain [Maker]
  // section is not used as a fallback.
  EXPECT_EQ(HardwareIds("[Manufacturer]\n%Maker%=Maker\n[Maker]\nD=I, USB\\P\n", TargetBuild::X64), V{});
}

TEST(ModelsSection, SeveralValuesAppendInOrderAndAMissingSectionLeavesTheList) {
  const std::string inf =
      "[Manufacturer]\nA=First,NTamd64\nB=Gone,NTamd64\nC=Second,NTamd64\n"
      "[First.NTamd64]\nD=I, ID1\nD=I, ID2\n[Second.NTamd64]\nD=I, ID3\n";
  EXPECT_EQ(HardwareIds(inf, TargetBuild::X64), (V{"ID1", "ID2", "ID3"}));

  OpenInf open(inf);
  CStringArray ids{L"kept"};
  // Unlike ReadManufacturerSection, this reader leaves earlier entries alone, which lets one list
  // collect the ids of several values.
  EXPECT_EQ(ReadModelsSection(L"Gone,NTamd64", ids, TargetBuild::X64), 0);
  EXPECT_EQ(Narrowed(ids), V{"kept"});
}

}  // namespace
}  // namespace penwick::test
