// The packaged USB library, written to "%TEMP%\AdbWinApi.dll" at start-up
// so that it can be loaded from there, and deleted at exit.
#pragma once

#include <cstdint>

namespace station {

// MAX_PATH: room for the path and its NUL.
constexpr unsigned kTempPathCapacity = 260;

// Writes the entry into the temporary file, which then holds exactly those
// bytes (an older, longer file is cut to them). 0 on success; -1 when TEMP
// is unset, the path does not fit, the file cannot be opened, or the write
// fails or falls short.
int ExtractAdbWinApi(const unsigned char* data, uint32_t length);

// Deletes the temporary file; non-zero when deleted.
int DeleteAdbWinApi();

// The path of the temporary file, or "" when TEMP does not give one.
const char* AdbWinApiPath();

}  // namespace station
