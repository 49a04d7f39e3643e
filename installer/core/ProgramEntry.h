// The whole run of the installer: the program's folder, the x86 copy of
// "adb", the two listings and the installation. Returns the exit code.
#pragma once

#include "Platform.h"
#include "TargetBuild.h"

namespace penwick {

// Never throws: an unexpected error ends the run with -5.
int PenwickMain(Platform& platform, TargetBuild build) noexcept;

}  // namespace penwick
