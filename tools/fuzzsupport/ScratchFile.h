// One scratch file per fuzz process, for parsers that take a path: the
// input is written to it before each run. It lives in a private temporary
// folder that is removed when the process ends.
#pragma once

#include <cstddef>
#include <string>

namespace fuzzsupport {

// Writes the bytes to the scratch file named `name` and returns its path.
const std::string& WriteScratchFile(const char* name, const void* data, size_t size);

}  // namespace fuzzsupport
