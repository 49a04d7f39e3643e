// The two builds of the installer. The core takes the build as a value so
// that both builds' rules run in one test program; the program passes the
// build it was compiled as.
#pragma once

namespace penwick {

enum class TargetBuild { X64, X86 };

#if defined(_WIN32) && !defined(_WIN64)
constexpr TargetBuild kThisBuild = TargetBuild::X86;
#else
constexpr TargetBuild kThisBuild = TargetBuild::X64;
#endif

}  // namespace penwick
