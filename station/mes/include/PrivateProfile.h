// Private-profile reading: GetPrivateProfileStringA / GetPrivateProfileIntA
// under Windows, a reader with the same rules natively (section and key
// names without regard to case, blanks around keys and values dropped, one
// pair of enclosing quotes removed, lines starting with ';' ignored).
#pragma once

#include "WinTypes.h"

#include <functional>

namespace station {

// True when `path` can be opened for reading.
bool ProfileFileReadable(const char* path);

// Copies the value (or `defaultValue` when the key is missing) into `out`,
// cut to size - 1 characters; returns the characters copied.
DWORD ReadProfileString(const char* section, const char* key, const char* defaultValue, char* out, DWORD size,
                        const char* path);

// The value as a decimal number; `defaultValue` when the key is missing or
// its value is empty.
UINT ReadProfileInt(const char* section, const char* key, int defaultValue, const char* path);

// Called with the key before each read (tests record the order of reads).
// Install only while no other thread reads.
using ProfileReadObserver = std::function<void(const char* key)>;
void SetProfileReadObserver(ProfileReadObserver observer);

// The platform's own reading, under the two functions above.
DWORD PlatformReadProfileString(const char* section, const char* key, const char* defaultValue, char* out,
                                DWORD size, const char* path);
UINT PlatformReadProfileInt(const char* section, const char* key, int defaultValue, const char* path);

}  // namespace station
