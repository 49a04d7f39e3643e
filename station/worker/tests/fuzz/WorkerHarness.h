// Set-up shared by the worker's fuzz targets: the fake USB library bound,
// its one phone opened into slot 0, and the debug lines recorded.
#pragma once

#include "HonestPhone.h"

#include <string>
#include <vector>

namespace workerfuzz {

// Once per process.
void OpenPhoneSlot();
// The debug lines since the last call.
std::vector<std::string> TakeDebugLines();

}  // namespace workerfuzz
