// Installation of the packages that are not installed or installed in an
// older version, by the Windows version's own route.
#pragma once

#include "InfStrings.h"
#include "Platform.h"
#include "TargetBuild.h"

namespace penwick {

// Exit codes of the run.
enum : int {
  kExitDone = 1,
  kExitOlderReplaced = 2,
  kExitSameOrNewer = 3,
  kExitListFailed = -1,
  kExitNoNewdev = -2,
  kExitNoDiInstallDriver = -3,
  kExitInstallRefused = -4,
  kExitInfOpenFailed = -5,
};

// Windows major version 5 and lower: SetupCopyOEMInf and
// UpdateDriverForPlugAndPlayDevices per hardware id; later: DiInstallDriver.
// Returns 1, 2, 3, -2, -3, -4 or -5. Must be called while no INF is open.
int InstallInfPackages(Platform& platform, TargetBuild build, const CStringArray& packages,
                       const CStringArray& installed);

}  // namespace penwick
