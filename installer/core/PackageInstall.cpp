/*
 * Decides package by package whether to install, from the result of CompareWithInstalled, and sums
 * the outcomes up in one exit code. The Windows major version picks the route: the legacy one
 * gathers hardware ids from the INF and updates devices id by id, the current one loads
 * newdev.dll, finds its function and hands over whole packages. Both collect flags during the loop
 * and rank them at the end.
 */
#include "PackageInstall.h"

#include "InfCompare.h"
#include "InfSections.h"
#include "StdioFile.h"

namespace penwick {
namespace {

// Releases newdev.dll on every way out.
class NewdevRelease {
 public:
  explicit NewdevRelease(Platform& platform) : platform_(platform) {}
  NewdevRelease(const NewdevRelease&) = delete;
  NewdevRelease& operator=(const NewdevRelease&) = delete;
  ~NewdevRelease() { platform_.FreeNewdev(); }

 private:
  Platform& platform_;
};

int InstallLegacy(Platform& platform, TargetBuild build, const CStringArray& packages, InstalledInfIndex& index,
                  const CStringArray& installed) {
  bool failed = false;
  bool refused = false;
  for (const CString& package : packages) {
    const int result = CompareWithInstalled(platform, package, installed, &index);
    if (result == kInfOpenFailed) {
      failed = true;  // reported at the end; the other packages still go on
      continue;
    }
    if (result != kNotInstalled && result != kOlderInstalled) continue;

    // Unlike a failed comparison, a failed open here ends the run at once, and later packages are
    // not tried.
    if (!theInfFile.Open(platform, package)) return kExitInfOpenFailed;
    CStringArray hardwareIds;
    {
      // The inner block closes the INF before the system calls below are given its path, and also
      // when a read throws.
      InfFileCloser closer;
      CStringArray values;
      ReadManufacturerSection(values, build);
      for (const CString& value : values) ReadModelsSection(value, hardwareIds, build);
    }

    // A package already in the store fails the no-overwrite copy; that is
    // no refusal. Neither is a phone that is not plugged in, nor one whose
    // driver is already as good as the package's.
    const uint32_t copied = platform.CopyOemInf(package);
    if (copied != kErrorSuccess && copied != kErrorFileExists) refused = true;
    for (const CString& id : hardwareIds) {
      const uint32_t updated = platform.UpdateDeviceDriver(id, package);
      if (updated != kErrorSuccess && updated != kErrorNoSuchDevinst && updated != kErrorNoMoreItems) refused = true;
    }
  }
  if (failed) return kExitInfOpenFailed;
  return refused ? kExitInstallRefused : kExitDone;
}

int InstallCurrent(Platform& platform, const CStringArray& packages, InstalledInfIndex& index,
                   const CStringArray& installed) {
  if (!platform.LoadNewdev()) return kExitNoNewdev;
  // Made only after a successful load, so that each return below it frees the library.
  NewdevRelease release(platform);
  if (!platform.FindDiInstallDriver()) return kExitNoDiInstallDriver;

  bool failed = false;
  bool sameOrNewer = false;
  bool older = false;
  bool refused = false;
  for (const CString& package : packages) {
    switch (CompareWithInstalled(platform, package, installed, &index)) {
      case kInfOpenFailed:
        failed = true;
        // Inside the switch, continue skips to the next package, while break only leaves the
        // switch and goes on to the installation.
        continue;
      case kSameOrNewerInstalled:
        sameOrNewer = true;
        continue;
      case kOlderInstalled:
        older = true;
        break;
      default:
        break;
    }
    if (platform.InstallDriverPackage(package) != kErrorSuccess) refused = true;
  }
  // The order is the ranking. One older package replaced and another same or newer gives 3, not 2;
  // a refusal besides gives -4.
  if (failed) return kExitInfOpenFailed;
  if (refused) return kExitInstallRefused;
  if (sameOrNewer) return kExitSameOrNewer;
  return older ? kExitOlderReplaced : kExitDone;
}

}  // namespace

int InstallInfPackages(Platform& platform, TargetBuild build, const CStringArray& packages,
                       const CStringArray& installed) {
  InstalledInfIndex index(installed);
  // Version 0, which stands for an unknown one, takes the legacy route too.
  if (platform.WindowsMajorVersion() <= 5u) return InstallLegacy(platform, build, packages, index, installed);
  return InstallCurrent(platform, packages, index, installed);
}

}  // namespace penwick
