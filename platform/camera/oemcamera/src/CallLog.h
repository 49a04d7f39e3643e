// The stand-in library's record of calls and its chosen results.
#pragma once

#include <string>

namespace oemcamera {

// Records the call; the result chosen for the function (default 0).
int Record(const std::string& function, const std::string& details = "");
// Whether this call of do_mmap is the one planned to fail.
bool MemoryFailsNow();

}  // namespace oemcamera
