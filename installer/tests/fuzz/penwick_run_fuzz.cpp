// The installer's whole run on the fake Windows: arbitrary package and
// installed INF texts, x64 and x86, legacy and current Windows.
// Input: four option bytes (build, Windows major version, flags, read piece
// size), then files separated by NUL bytes, each a kind byte and its text.
// Properties:
// - the exit code is one the path can give, and it follows from the
//   packages' comparisons by the rule (-5 when any comparison failed, else
//   -4 when Windows refused, else 3, 2, 1 as the comparisons say);
// - only packages compared as missing or older are handed to Windows, each
//   once; a package whose very text is installed is never handed over, unless
//   it has no [Version] section;
// - nothing depends on how the files' reads are cut: one-byte reads give the
//   same exit code and the same calls;
// - the INF file is closed after the run; x86 copies the adb files, x64
//   never does.
#include "ChunkedReads.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "InfCompare.h"
#include "ProgramEntry.h"
#include "StdioFile.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace penwick;
using penwick::fuzz::ChunkedPlatform;

namespace {

const uint32_t kMajors[] = {4, 5, 6, 10};

struct Setup {
  TargetBuild build;
  uint32_t major;
  bool packageFolder;
  bool newdevLoads;
  bool hasDiInstall;
  bool refuseFirst;  // Windows refuses the first package it gets
  bool mirror;       // the first package's text is installed too
  size_t piece;
  std::vector<std::pair<std::string, std::string>> packages;  // path, text
  std::vector<std::pair<std::string, std::string>> installed;
  std::vector<std::string> unopenable;                        // installed, cannot be opened
  std::vector<std::string> adbFiles;
};

Setup Read(const uint8_t* data, size_t size) {
  fuzzsupport::FuzzInput in(data, size);
  Setup s;
  s.build = in.Bool() ? TargetBuild::X86 : TargetBuild::X64;
  s.major = kMajors[in.Below(4)];
  const uint8_t flags = in.U8();
  s.packageFolder = !(flags & 1);
  s.newdevLoads = !(flags & 2);
  s.hasDiInstall = !(flags & 4);
  s.refuseFirst = flags & 8;
  s.mirror = flags & 16;
  s.piece = 1 + in.Below(64);
  const std::string folder = s.build == TargetBuild::X86 ? "C:\\Tools\\X86\\" : "C:\\Tools\\X64\\";
  for (int i = 0; !in.empty() && i < 12; ++i) {
    const uint8_t kind = in.U8();
    const std::string text = in.Until('\0');
    const std::string n = std::to_string(i);
    switch (kind % 6) {
      case 0:
      case 1: s.packages.push_back({folder + "p" + n + (kind & 8 ? ".INF" : ".inf"), text}); break;
      case 2: s.installed.push_back({"C:\\Windows\\inf\\oem" + n + ".inf", text}); break;
      case 3: s.installed.push_back({"C:\\Windows\\inf\\x" + n + ".inf", text}); break;  // not "oem": not listed
      case 4: s.unopenable.push_back("C:\\Windows\\inf\\oem" + n + ".inf"); break;
      default: s.adbFiles.push_back("C:\\Tools\\adb\\f" + n + (kind & 8 ? ".inf" : ".dll")); break;
    }
  }
  if (s.mirror && !s.packages.empty()) s.installed.push_back({"C:\\Windows\\inf\\oem-mirror.inf", s.packages[0].second});
  return s;
}

// The path as the installer builds it: the program folder with a doubled
// backslash before the package folder.
std::string AsListed(const std::string& path) {
  std::string p = path;
  p.replace(p.find("\\X"), 1, "\\\\");
  return p;
}

void Populate(test::FakePlatform& fake, const Setup& s) {
  fake.majorVersion = s.major;
  fake.newdevLoads = s.newdevLoads;
  fake.newdevHasDiInstallDriver = s.hasDiInstall;
  if (s.packageFolder) fake.AddFolder(s.build == TargetBuild::X86 ? "C:\\Tools\\X86" : "C:\\Tools\\X64");
  for (const auto& p : s.packages)
    if (s.packageFolder) fake.AddFile(p.first, p.second);
  for (const auto& p : s.installed) fake.AddFile(p.first, p.second);
  for (const auto& p : s.unopenable) fake.AddUnopenable(p);
  for (const auto& p : s.adbFiles) fake.AddFile(p, "adb");
  if (s.refuseFirst && !s.packages.empty()) {
    fake.installResult[AsListed(s.packages[0].first)] = kErrorGenFailure;
    fake.copyOemResult[AsListed(s.packages[0].first)] = kErrorGenFailure;
  }
}

bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

// Packages handed to Windows, in the order of the calls.
std::vector<std::string> Handed(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& line : log) {
    for (const char* call : {"DiInstallDriver ", "SetupCopyOEMInf "}) {
      if (!StartsWith(line, call)) continue;
      std::string path = line.substr(std::string(call).size());
      path = path.substr(0, path.find(" failed"));
      out.push_back(path);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Setup s = Read(data, size);
  ChunkedPlatform fake(1 << 20);
  Populate(fake, s);
  const int code = PenwickMain(fake, s.build);
  FUZZ_CHECK(!theInfFile.IsOpen(), "no INF is left open");

  ChunkedPlatform bytewise(s.piece);
  Populate(bytewise, s);
  FUZZ_CHECK(PenwickMain(bytewise, s.build) == code, "the exit code does not depend on how reads are cut");
  FUZZ_CHECK(bytewise.log == fake.log, "the calls do not depend on how reads are cut");

  // The adb files: copied by the x86 build only, each under its own name.
  size_t copies = 0;
  for (const std::string& line : fake.log) copies += StartsWith(line, "CopyFile ") ? 1 : 0;
  FUZZ_CHECK(copies == (s.build == TargetBuild::X86 ? s.adbFiles.size() : 0), "x86 copies every adb file, x64 none");

  const bool legacy = s.major <= 5;
  if (!s.packageFolder) {
    FUZZ_CHECK(code == -1, "an unlistable package folder ends with -1");
    FUZZ_CHECK(Handed(fake.log).empty(), "nothing is installed without a package folder");
    return 0;
  }
  if (!legacy && (!s.newdevLoads || !s.hasDiInstall)) {
    FUZZ_CHECK(code == (s.newdevLoads ? -3 : -2), "newdev.dll faults end the current path before any package");
    FUZZ_CHECK(Handed(fake.log).empty(), "nothing is installed without DiInstallDriver");
    return 0;
  }

  // Each package's comparison on its own, on a fresh fake of the same files.
  test::FakePlatform probe;
  Populate(probe, s);
  CStringArray installed;
  for (const auto& p : s.installed)
    if (p.first.find("\\oem") != std::string::npos) installed.push_back(Widen(p.first));
  for (const auto& p : s.unopenable) installed.push_back(Widen(p));
  std::sort(installed.begin(), installed.end());  // the fake lists in the order added; the rule does not care
  bool failed = false, same = false, older = false;
  std::set<std::string> expected;
  for (const auto& p : s.packages) {
    const int r = CompareWithInstalled(probe, Widen(AsListed(p.first)), installed);
    failed |= r == kInfOpenFailed;
    same |= r == kSameOrNewerInstalled;
    older |= r == kOlderInstalled;
    if (r == kNotInstalled || r == kOlderInstalled) expected.insert(AsListed(p.first));
  }
  const std::vector<std::string> handed = Handed(fake.log);
  const std::set<std::string> handedSet(handed.begin(), handed.end());
  FUZZ_CHECK(handedSet.size() == handed.size(), "no package is handed to Windows twice");
  FUZZ_CHECK(handedSet == expected, "exactly the missing and older packages are handed to Windows");
  if (s.mirror && !s.packages.empty() && ReadInfVersion(probe, Widen(AsListed(s.packages[0].first))).hasVersionSection)
    FUZZ_CHECK(!handedSet.count(AsListed(s.packages[0].first)), "a package whose text is installed is not handed over");

  const bool refused = s.refuseFirst && !s.packages.empty() && handedSet.count(AsListed(s.packages[0].first));
  int want = failed ? -5 : refused ? -4 : 1;
  if (!legacy && !failed && !refused) want = same ? 3 : older ? 2 : 1;
  FUZZ_CHECK(code == want, "the exit code follows from the comparisons");
  return 0;
}
