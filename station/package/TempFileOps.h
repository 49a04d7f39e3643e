// The few file-system calls behind the temporary USB library file. Windows
// builds use the system's (GetEnvironmentVariableA, CreateFileA with
// OPEN_ALWAYS, WriteFile, SetEndOfFile, CloseHandle, DeleteFileA); native
// builds use
// POSIX stand-ins with the same meaning, backslashes taken as slashes.
// Tests may install their own table to make a call fail.
#pragma once

#include <cstddef>
#include <cstdint>

namespace station {

struct TempFileOps {
  // Copies the variable's value with its NUL into `out`; false when unset
  // or when it does not fit into `capacity`.
  bool (*getEnv)(const char* name, char* out, size_t capacity);
  // Opens for writing without sharing, creating it when missing and keeping
  // its bytes otherwise; null on failure.
  void* (*openAlways)(const char* path);
  // One write from the file start onwards; false on failure.
  bool (*write)(void* file, const void* data, uint32_t length, uint32_t* written);
  // Ends the file where the writes ended; false on failure.
  bool (*setEnd)(void* file);
  void (*close)(void* file);
  // Non-zero when deleted.
  int (*remove)(const char* path);
};

// The table in use; never null.
const TempFileOps& CurrentTempFileOps();
// Installs `ops`, or the platform's table when null. Not thread-safe.
void SetTempFileOps(const TempFileOps* ops);
// The platform's own table.
const TempFileOps& PlatformTempFileOps();

}  // namespace station
