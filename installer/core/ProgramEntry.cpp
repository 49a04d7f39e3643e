#include "ProgramEntry.h"

#include "InfFiles.h"
#include "PackageInstall.h"
#include "StdioFile.h"

namespace penwick {
namespace {

int Run(Platform& platform, TargetBuild build) {
  CString modulePath;
  const uint32_t n = platform.ModulePath(modulePath);
  if (n == 0 || n >= kMaxPath) return kExitListFailed;  // failed or cut short
  const size_t slash = modulePath.find_last_of(L'\\');
  if (slash == CString::npos) return kExitListFailed;
  const CString folder = modulePath.substr(0, slash + 1);

  if (build == TargetBuild::X86) CopyAdbFiles(platform, folder + L"\\adb\\");  // result not needed

  const CString packageFolder = folder + (build == TargetBuild::X86 ? L"\\X86\\" : L"\\X64\\");
  CStringArray packages;
  if (FindInfFiles(platform, packageFolder, L"", packages) == 0) return kExitListFailed;
  CStringArray installed;
  if (FindInfFiles(platform, L"C:\\Windows\\inf\\", L"oem", installed) == 0) return kExitListFailed;
  return InstallInfPackages(platform, build, packages, installed);
}

}  // namespace

int PenwickMain(Platform& platform, TargetBuild build) noexcept {
  try {
    return Run(platform, build);
  } catch (...) {
    // An uncaught exception would end the process with 3, which reads as
    // "same or newer installed".
    theInfFile.Close();
    return kExitInfOpenFailed;
  }
}

}  // namespace penwick
