/*
 * Supplies the platform's file calls as a table of function pointers and holds the pointer to the
 * table in use. One of two sets of functions is compiled, with the same signatures, so callers
 * need no platform checks. A file is opened with its old bytes kept, written from the start, cut
 * at the write position by SetEnd and then closed; that order is what removes a longer old tail.
 */
#include "TempFileOps.h"

#include <cstring>
#include <string>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace station {

namespace {

#ifdef _WIN32
bool GetEnv(const char* name, char* out, size_t capacity) {
  const DWORD cap = capacity > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(capacity);
  const DWORD n = GetEnvironmentVariableA(name, out, cap);
  // On success the system returns the length without the NUL, but when the buffer is too small it
  // returns the size needed with it. For a capacity of 260, a 259-character value gives 259 and
  // passes; a 260-character one gives 261 and fails.
  return n != 0 && n < cap;
}

void* OpenAlways(const char* path) {
  HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // INVALID_HANDLE_VALUE is not null, so it is mapped to the null that means failure in the table.
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

bool Write(void* file, const void* data, uint32_t length, uint32_t* written) {
  DWORD done = 0;
  const BOOL ok = WriteFile(static_cast<HANDLE>(file), data, length, &done, nullptr);
  *written = done;
  return ok != FALSE;
}

bool SetEnd(void* file) { return SetEndOfFile(static_cast<HANDLE>(file)) != FALSE; }

void Close(void* file) { CloseHandle(static_cast<HANDLE>(file)); }

int Remove(const char* path) { return DeleteFileA(path); }
#else
std::string Native(const char* path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

bool GetEnv(const char* name, char* out, size_t capacity) {
  const char* v = std::getenv(name);
  if (!v || !*v) return false;  // empty counts as unset, as on Windows
  const size_t n = std::strlen(v);
  // Equal length is refused too, since the NUL needs one more byte.
  if (n >= capacity) return false;
  std::memcpy(out, v, n + 1);
  return true;
}

struct PosixFile {
  int fd;
};

void* OpenAlways(const char* path) {
  const int fd = ::open(Native(path).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  // The descriptor is wrapped in an object because 0 is a valid descriptor and, cast to a pointer,
  // would look like a failed open. Close deletes the wrapper.
  return new PosixFile{fd};
}

bool Write(void* file, const void* data, uint32_t length, uint32_t* written) {
  const int fd = static_cast<PosixFile*>(file)->fd;
  auto p = static_cast<const unsigned char*>(data);
  uint32_t done = 0;
  // POSIX write may take only part of the data, so the loop goes on from `done`; an error or a
  // zero result ends it with a short count.
  while (done < length) {
    const ssize_t n = ::write(fd, p + done, length - done);
    if (n <= 0) break;
    done += static_cast<uint32_t>(n);
  }
  *written = done;
  return done == length;
}

bool SetEnd(void* file) {
  const int fd = static_cast<PosixFile*>(file)->fd;
  // The current offset is where the writes stopped, so this must run before anything else moves
  // it.
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  return end >= 0 && ::ftruncate(fd, end) == 0;
}

void Close(void* file) {
  auto* f = static_cast<PosixFile*>(file);
  ::close(f->fd);
  delete f;
}

int Remove(const char* path) { return ::unlink(Native(path).c_str()) == 0 ? 1 : 0; }
#endif

const TempFileOps kPlatform = {GetEnv, OpenAlways, Write, SetEnd, Close, Remove};
const TempFileOps* g_ops = &kPlatform;

}  // namespace

const TempFileOps& CurrentTempFileOps() { return *g_ops; }
// Only the pointer is kept, so the caller's table must live for as long as it is installed.
void SetTempFileOps(const TempFileOps* ops) { g_ops = ops ? ops : &kPlatform; }
const TempFileOps& PlatformTempFileOps() { return kPlatform; }

}  // namespace station
