// The whole run on the fake: exit codes and the exact calls made.
#include "FakePlatform.h"
#include "PackageInstall.h"
#include "ProgramEntry.h"
#include "StdioFile.h"

#include <gtest/gtest.h>

namespace penwick::test {
namespace {

using V = std::vector<std::string>;

// Spelled as the installer builds it, with the program folder's backslash followed by another,
// because the log is compared letter by letter. The fake treats repeated backslashes as one, so
// the same constant also serves to add the file.
const char kPkg[] = "C:\\Tools\\\\X64\\usb.inf";
const char kPkg2[] = "C:\\Tools\\\\X64\\zz.inf";
const char kOem[] = "C:\\Windows\\inf\\oem3.inf";

// Both models sections are present in each text, but a section is read only when the
// [Manufacturer] lines name it. With the default line only [Maker.NTamd64] is reached, which gives
// two hardware ids; the ids of [Other.NTamd64] appear only when a test passes its own lines.
std::string Inf(const std::string& version, const std::string& models = "%M%=Maker,NTamd64") {
  return "[Version]\nClass=AndroidUsb\nProvider=%Maker%\nDriverVer=01/01/2020," + version +
         "\n[Manufacturer]\n" + models +
         "\n[Maker.NTamd64]\nD=I, USB\\VID_1&PID_1\nD=I, USB\\VID_1&PID_2&MI_01\n"
         "[Other.NTamd64]\nD=I, USB\\VID_2&PID_1\n";
}

// The calls every run makes before installing anything.
V Start(bool current) {
  // Both folders are listed before the version is asked for, so a listing failure ends the run
  // without GetVersion or newdev.dll in the log.
  V log{"ListFolder C:\\Tools\\\\X64\\*.*", "ListFolder C:\\Windows\\inf\\*.*", "GetVersion"};
  if (current) {
    log.push_back("LoadNewdev");
    log.push_back("FindDiInstallDriver");
  }
  return log;
}

V Concat(V a, const V& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The package is copied once, then updated for each hardware id in the order of the models
// section.
const V kLegacyInstall{std::string("SetupCopyOEMInf ") + kPkg,
                       std::string("UpdateDriver USB\\VID_1&PID_1 ") + kPkg,
                       std::string("UpdateDriver USB\\VID_1&PID_2&MI_01 ") + kPkg};
const V kCurrentInstall{std::string("DiInstallDriver ") + kPkg};
// Expected at the end of a run whose LoadNewdev succeeded, whatever its exit code.
const V kFree{"FreeNewdev"};

struct RunCase {
  const char* name;
  const char* installed;  // content of oem3.inf; nullptr none; "!" cannot be opened
  uint32_t major;
  int exitCode;
  V calls;  // after Start()
};

// The two paths report differently: a package already installed, or installed in an older version,
// gives 3 or 2 on the current path but plain 1 on the legacy one. A failed comparison is -5 on
// both.
TEST(InstallRun, OnePackageOnBothPaths) {
  const RunCase cases[] = {
      {"not installed, current", nullptr, 6, 1, Concat(kCurrentInstall, kFree)},
      {"older, current", "o", 6, 2, Concat(kCurrentInstall, kFree)},
      {"same, current", "s", 6, 3, kFree},
      {"newer, current", "n", 10, 3, kFree},
      {"unreadable, current", "!", 6, -5, kFree},
      {"not installed, legacy", nullptr, 5, 1, kLegacyInstall},
      {"older, legacy", "o", 5, 1, kLegacyInstall},
      {"same, legacy", "s", 5, 1, {}},
      {"newer, legacy, version unknown", "n", 0, 1, {}},
      {"unreadable, legacy, not silently skipped", "!", 5, -5, {}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.majorVersion = c.major;
    fake.AddFile(kPkg, Inf("2.1.0"));
    fake.AddFile("C:\\Windows\\inf\\other.inf", Inf("9.9"));  // no "oem" in the name: not installed
    if (c.installed) {
      // Against the package's 2.1.0, "2.0.9" is older (0 below 1 in the second field), "2.1" is
      // the same since absent fields count as 0, and "2.10" is newer (10 above 1).
      const std::string which = c.installed;
      if (which == "!")
        fake.AddUnopenable(kOem);
      else
        fake.AddFile(kOem, Inf(which == "o" ? "2.0.9" : which == "s" ? "2.1" : "2.10"));
    }
    EXPECT_EQ(PenwickMain(fake, TargetBuild::X64), c.exitCode);
    // Major versions up to 5 take the legacy path, and so does 0, the unknown version.
    EXPECT_EQ(fake.log, Concat(Start(c.major > 5), c.calls));
    EXPECT_FALSE(theInfFile.IsOpen());
  }
}

// The same text as UTF-16 LE with its byte-order mark.
std::string Utf16(const std::string& text) {
  std::string out = "\xFF\xFE";
  for (char c : text) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// A [Version] section of the test class at `version`, with `extra` lines
// before the DriverVer line and `after` on the DriverVer line.
std::string VersionInf(const std::string& version, const std::string& extra = "", const std::string& after = "") {
  return "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=AndroidUsb\r\n" + extra +
         "DriverVer=01/01/2020," + version + after + "\r\nCatalogFile=usb.cat\r\n"
         "[Manufacturer]\r\n%M%=Maker,NTamd64\r\n[Maker.NTamd64]\r\nD=I, USB\\VID_1&PID_1\r\n";
}

struct FixtureCase {
  const char* name;
  std::string packageName;  // in the package folder
  std::string package;
  std::string installed;  // oem3.inf; empty for none
  uint32_t major;
  int exitCode;
  V calls;  // after Start()
};

TEST(InstallRun, OddButRealisticInfs) {
  const std::string pkg = "C:\\Tools\\\\X64\\usb.inf";
  const V current{"DiInstallDriver " + pkg, "FreeNewdev"};
  const V skipped{"FreeNewdev"};
  const FixtureCase cases[] = {
      {"UTF-16 package newer than its UTF-16 copy", "usb.inf", Utf16(VersionInf("2.0")), Utf16(VersionInf("1.0")), 6,
       2, current},
      {"UTF-16 package older than its UTF-16 copy", "usb.inf", Utf16(VersionInf("1.0")), Utf16(VersionInf("2.0")), 6,
       3, skipped},
      {"UTF-16 package, 8-bit copy older", "usb.inf", Utf16(VersionInf("2.0")), VersionInf("1.0"), 6, 2, current},
      {"UTF-8 package with a byte-order mark", "usb.inf", "\xEF\xBB\xBF" + VersionInf("2.0"), VersionInf("1.0"), 6, 2,
       current},
      {"package without [Version] is never the same as an installed one", "usb.inf", "[Strings]\r\nA=B\r\n",
       "; no sections\r\n", 6, 1, current},
      {"package with [Version], installed INF without", "usb.inf", "[Version]\r\nSignature=x\r\n",
       "; no sections\r\n", 6, 1, current},
      {"comment naming the header", "usb.inf", "; the [Version] section first\r\n" + VersionInf("2.0"),
       "; the [Version] section first\r\n" + VersionInf("1.0"), 6, 2, current},
      {"'[' inside a value", "usb.inf", VersionInf("2.0", "Provider=\"Maker [Shenzhen]\"\r\n"),
       VersionInf("1.0", "Provider=\"Maker [Shenzhen]\"\r\n"), 6, 2, current},
      {"comment after DriverVer: no forced downgrade", "usb.inf", VersionInf("1.0", "", " ; class driver"),
       VersionInf("2.0"), 6, 3, skipped},
      {"comment after DriverVer, older installed", "usb.inf", VersionInf("2.0", "", " ; class driver"),
       VersionInf("1.0", "", " ; old"), 6, 2, current},
      {"package named in capitals", "A.INF", VersionInf("1.0"), "", 6, 1,
       {"DiInstallDriver C:\\Tools\\\\X64\\A.INF", "FreeNewdev"}},
      {"XP: comment after the hardware id", "usb.inf",
       "[Version]\r\nClass=AndroidUsb\r\n[Manufacturer]\r\n%M%=Maker,NTamd64 ; models\r\n[Maker.NTamd64]\r\n"
       "%Dev%=Inst, USB\\VID_18D1&PID_D00D ; ADB interface\r\n"
       "%Dev2%=Inst, USB\\VID_18D1&PID_D00E&MI_01 , USB\\Class_FF ; with a compatible id\r\n",
       "", 5, 1,
       {"SetupCopyOEMInf " + pkg, "UpdateDriver USB\\VID_18D1&PID_D00D " + pkg,
        "UpdateDriver USB\\VID_18D1&PID_D00E&MI_01 " + pkg}},
      {"XP: UTF-16 package", "usb.inf", Utf16(VersionInf("2.0")), Utf16(VersionInf("1.0")), 5, 1,
       {"SetupCopyOEMInf " + pkg, "UpdateDriver USB\\VID_1&PID_1 " + pkg}},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.majorVersion = c.major;
    fake.AddFile("C:\\Tools\\X64\\" + c.packageName, c.package);
    if (!c.installed.empty()) fake.AddFile(kOem, c.installed);
    EXPECT_EQ(PenwickMain(fake, TargetBuild::X64), c.exitCode);
    EXPECT_EQ(fake.log, Concat(Start(c.major > 5), c.calls));
  }
}

TEST(InstallRun, EmptyPackageFolderOnBothPaths) {
  for (uint32_t major : {5u, 6u}) {
    FakePlatform fake;
    fake.majorVersion = major;
    fake.AddFolder("C:\\Tools\\X64");
    EXPECT_EQ(PenwickMain(fake, TargetBuild::X64), 1);
    EXPECT_EQ(fake.log, major > 5 ? Concat(Start(true), kFree) : Start(false));
  }
}

TEST(InstallRun, ListingFailuresEndWithMinusOne) {
  FakePlatform fake;  // no package folder
  EXPECT_EQ(PenwickMain(fake, TargetBuild::X64), -1);
  EXPECT_EQ(fake.log, V{"ListFolder C:\\Tools\\\\X64\\*.*"});

  // The x86 build copies "adb" first, whatever follows.
  FakePlatform x86;
  x86.AddFile("C:\\Tools\\adb\\adb.exe", "exe");
  x86.AddFile("C:\\Tools\\adb\\readme", "txt");
  // The missing X86 folder decides the exit code, yet the adb files copied before it was listed
  // stay in place.
  EXPECT_EQ(PenwickMain(x86, TargetBuild::X86), -1);
  EXPECT_EQ(x86.log, (V{"ListFolder C:\\Tools\\\\adb\\*.*",
                        "CopyFile C:\\Tools\\\\adb\\adb.exe -> C:\\Windows\\adb.exe",
                        "CopyFile C:\\Tools\\\\adb\\readme -> C:\\Windows\\readme",
                        "ListFolder C:\\Tools\\\\X86\\*.*"}));
  EXPECT_EQ(x86.FileContent("C:\\Windows\\adb.exe"), "exe");

  FakePlatform noInfFolder;
  noInfFolder.AddFolder("C:\\Tools\\X64");
  noInfFolder.AddFile("C:\\Tools\\X64\\usb.inf", Inf("1.0"));
  // The fake lists this folder in other tests without its being added, so it has to be taken away
  // for the second listing to fail.
  noInfFolder.Remove("C:\\Windows\\inf");
  EXPECT_EQ(PenwickMain(noInfFolder, TargetBuild::X64), -1);
  EXPECT_EQ(noInfFolder.log, (V{"ListFolder C:\\Tools\\\\X64\\*.*", "ListFolder C:\\Windows\\inf\\*.*"}));
}

TEST(InstallRun, ModulePathFailuresEndWithMinusOne) {
  FakePlatform failing;
  failing.moduleCallFails = true;
  EXPECT_EQ(PenwickMain(failing, TargetBuild::X86), -1);
  // Even the adb copy, the first step of the x86 build, needs the program folder, so nothing may
  // be logged.
  EXPECT_TRUE(failing.log.empty());

  for (size_t length : {259u, 260u, 300u}) {
    FakePlatform fake;
    // 3 characters for the drive and 12 for the backslash and file name leave the rest for the
    // folder: 244 for a path of 259, which with its terminator just fills 260.
    fake.modulePath = "C:\\" + std::string(length - 3 - 12, 'd') + "\\Penwick.exe";
    ASSERT_EQ(fake.modulePath.size(), length);
    const int code = PenwickMain(fake, TargetBuild::X86);
    EXPECT_EQ(code, -1);
    // A path that fits is used (its patterns are too long and refused); a cut one is not.
    EXPECT_EQ(fake.log.empty(), length >= 260) << length;
  }

  FakePlatform bare;
  // Without a backslash there is no folder to take from the path.
  bare.modulePath = "Penwick.exe";
  EXPECT_EQ(PenwickMain(bare, TargetBuild::X64), -1);
}

TEST(InstallRun, NewdevFailuresOnTheCurrentPathOnly) {
  FakePlatform noLib;
  noLib.newdevLoads = false;
  noLib.AddFile(kPkg, Inf("1.0"));
  EXPECT_EQ(PenwickMain(noLib, TargetBuild::X64), -2);
  // No FreeNewdev here, because nothing was loaded; in the next case the library did load and only
  // the function is missing, so it must be freed.
  EXPECT_EQ(noLib.log, (V{"ListFolder C:\\Tools\\\\X64\\*.*", "ListFolder C:\\Windows\\inf\\*.*", "GetVersion",
                          "LoadNewdev"}));

  FakePlatform noFunction;
  noFunction.newdevHasDiInstallDriver = false;
  noFunction.AddFolder("C:\\Tools\\X64");
  EXPECT_EQ(PenwickMain(noFunction, TargetBuild::X64), -3);
  EXPECT_EQ(noFunction.log, Concat(Start(true), kFree));

  FakePlatform legacy;
  legacy.majorVersion = 5;
  // The legacy path does not use newdev.dll, so the same fault has no effect there.
  legacy.newdevLoads = false;
  legacy.AddFile(kPkg, Inf("1.0"));
  EXPECT_EQ(PenwickMain(legacy, TargetBuild::X64), 1);
}

TEST(InstallRun, RefusedInstallationsEndWithMinusFourAfterEveryPackage) {
  struct Case {
    const char* name;
    uint32_t major;
    // A 0 leaves the fake's default, success, in place.
    uint32_t copy, update, install;
    int exitCode;
  } cases[] = {
      {"DiInstallDriver refused", 6, 0, 0, 5, -4},
      {"copy refused", 5, 5, 0, 0, -4},
      {"copy finds the package present", 5, kErrorFileExists, 0, 0, 1},
      {"no such device", 5, 0, kErrorNoSuchDevinst, 0, 1},
      {"no better driver than the device's", 5, 0, kErrorNoMoreItems, 0, 1},
      {"update refused", 5, 0, 0x800F0203u, 0, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.majorVersion = c.major;
    fake.AddFile(kPkg, Inf("1.0"));
    // A class and hardware id of its own keep this package apart: results set for the first one's
    // path or id do not touch it, and its last call can be recognised in the log.
    fake.AddFile(kPkg2, "[Version]\nClass=Second\n[Manufacturer]\nM=Maker,NTamd64\n[Maker.NTamd64]\nD=I, ID2\n");
    if (c.copy) fake.copyOemResult[kPkg] = c.copy;
    // Only the first of the package's two hardware ids gets this result. An absent device or the
    // lack of a better driver is no refusal and leaves the exit code at 1.
    if (c.update) fake.updateResult["USB\\VID_1&PID_1"] = c.update;
    if (c.install) fake.installResult[kPkg] = c.install;
    EXPECT_EQ(PenwickMain(fake, TargetBuild::X64), c.exitCode);
    // The second package is still handed to Windows.
    const std::string last = c.major > 5 ? std::string("DiInstallDriver ") + kPkg2
                                         : std::string("UpdateDriver ID2 ") + kPkg2;
    ASSERT_GE(fake.log.size(), 2u);
    // On the current path FreeNewdev is the last entry, so the last package's call stands one
    // before it.
    EXPECT_EQ(fake.log[fake.log.size() - (c.major > 5 ? 2 : 1)], last);
  }

  // A failed comparison outranks a refusal.
  FakePlatform both;
  both.AddFile(kPkg, Inf("1.0"));
  both.AddUnopenable(kPkg2);
  both.installResult[kPkg] = 5;
  EXPECT_EQ(PenwickMain(both, TargetBuild::X64), -5);
}

TEST(InstallRun, FailedComparisonDoesNotStopTheOtherPackages) {
  for (uint32_t major : {5u, 6u}) {
    FakePlatform fake;
    fake.majorVersion = major;
    // Added first and so listed first: the run has to get past the failure to reach the good
    // package.
    fake.AddUnopenable("C:\\Tools\\X64\\aa.inf");
    fake.AddFile(kPkg, Inf("1.0"));
    EXPECT_EQ(PenwickMain(fake, TargetBuild::X64), -5);
    EXPECT_EQ(fake.log, major > 5 ? Concat(Start(true), Concat(kCurrentInstall, kFree))
                                  : Concat(Start(false), kLegacyInstall));
  }
}

// The legacy path opens a package twice, once to compare it and once to read its sections. When
// the second open fails the run stops: this package has not been copied yet, and the next one is
// not tried, unlike after a failed comparison.
TEST(InstallRun, LegacyReopenFailureEndsAtOnce) {
  FakePlatform fake;
  fake.majorVersion = 5;
  fake.AddFile(kPkg, Inf("1.0"));
  fake.LimitOpens(kPkg, 1);  // the comparison reads it, the sections cannot
  fake.AddFile(kPkg2, Inf("1.0"));
  EXPECT_EQ(PenwickMain(fake, TargetBuild::X64), -5);
  EXPECT_EQ(fake.log, Start(false));
  EXPECT_FALSE(theInfFile.IsOpen());
}

TEST(InstallRun, LegacyHardwareIdsOfEveryModelsSectionInOrder) {
  FakePlatform fake;
  fake.majorVersion = 5;
  // The sections are read in the order of the [Manufacturer] lines, so the id from Other comes
  // before those from Maker, although its section stands later in the text. Naming NTx86 before
  // NTamd64 does not keep the x64 build from its own section.
  fake.AddFile(kPkg, Inf("1.0", "A=Other,NTamd64\nB=Maker,NTx86,NTamd64"));
  // Without a [Manufacturer] section there are no ids to update, but the package is still copied
  // and the run still succeeds.
  fake.AddFile(kPkg2, "[Version]\nClass=NoModels\n");
  EXPECT_EQ(PenwickMain(fake, TargetBuild::X64), 1);
  EXPECT_EQ(fake.log, Concat(Start(false), V{std::string("SetupCopyOEMInf ") + kPkg,
                                             std::string("UpdateDriver USB\\VID_2&PID_1 ") + kPkg,
                                             std::string("UpdateDriver USB\\VID_1&PID_1 ") + kPkg,
                                             std::string("UpdateDriver USB\\VID_1&PID_2&MI_01 ") + kPkg,
                                             std::string("SetupCopyOEMInf ") + kPkg2}));
}

TEST(InstallRun, X86BuildReadsItsOwnFolderAndModels) {
  FakePlatform fake;
  fake.majorVersion = 5;
  fake.AddFolder("C:\\Tools\\adb");
  // The x86 build reads the undecorated [Maker] section even though the line names NTx86, and must
  // leave ID64 alone.
  fake.AddFile("C:\\Tools\\X86\\usb.inf", "[Version]\nClass=A\n[Manufacturer]\nM=Maker,NTx86\n"
                                          "[Maker]\nD=I, ID86\n[Maker.NTamd64]\nD=I, ID64\n");
  EXPECT_EQ(PenwickMain(fake, TargetBuild::X86), 1);
  EXPECT_EQ(fake.log, (V{"ListFolder C:\\Tools\\\\adb\\*.*", "ListFolder C:\\Tools\\\\X86\\*.*",
                         "ListFolder C:\\Windows\\inf\\*.*", "GetVersion",
                         "SetupCopyOEMInf C:\\Tools\\\\X86\\usb.inf",
                         "UpdateDriver ID86 C:\\Tools\\\\X86\\usb.inf"}));
}

TEST(InstallRun, UnexpectedErrorsEndWithMinusFiveAndReleaseEverything) {
  for (uint32_t major : {5u, 6u}) {
    FakePlatform fake;
    fake.majorVersion = major;
    fake.AddFile(kPkg, Inf("1.0"));
    // This INF opens but fails while being read, which throws out of the comparison. The run turns
    // that into -5, installs nothing, closes the INF and, on the current path, still frees
    // newdev.dll.
    fake.AddUnreadable(kOem);
    EXPECT_EQ(PenwickMain(fake, TargetBuild::X64), -5);
    EXPECT_FALSE(theInfFile.IsOpen());
    EXPECT_EQ(fake.log, major > 5 ? Concat(Start(true), kFree) : Start(false));
  }
}

TEST(InstallRun, WindowsVersionIsComparedUnsigned) {
  FakePlatform fake;
  // Read as a signed number this would be -1 and choose the legacy path; the LoadNewdev entry in
  // the expected log shows that it does not.
  fake.majorVersion = 0xFFFFFFFFu;
  fake.AddFolder("C:\\Tools\\X64");
  EXPECT_EQ(PenwickMain(fake, TargetBuild::X64), 1);
  EXPECT_EQ(fake.log, Concat(Start(true), kFree));
}

TEST(InstallRun, InstalledInfsAreReadOncePerRun) {
  FakePlatform fake;
  for (int i = 0; i < 5; ++i) fake.AddFile("C:\\Tools\\X64\\p" + std::to_string(i) + ".inf", Inf("1.0"));
  for (int i = 0; i < 30; ++i) fake.AddFile("C:\\Windows\\inf\\oem" + std::to_string(i) + ".inf", Inf("0.5"));
  EXPECT_EQ(PenwickMain(fake, TargetBuild::X64), 2);
  // 5 packages plus 30 installed INFs. Reading the installed ones afresh for each package would
  // take 5 + 5 * 30 = 155 opens.
  EXPECT_EQ(fake.opens, 35);
}

}  // namespace
}  // namespace penwick::test
