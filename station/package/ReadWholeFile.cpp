#include "Package.h"

#include <cstdio>
#include <cstdlib>

namespace station {

namespace {
// 64-bit positions: ftell's long is 32 bits on Windows.
int SeekTo(std::FILE* f, int64_t offset, int whence) {
#ifdef _WIN32
  return _fseeki64(f, offset, whence);
#else
  return fseeko(f, static_cast<off_t>(offset), whence);
#endif
}

int64_t Tell(std::FILE* f) {
#ifdef _WIN32
  return _ftelli64(f);
#else
  return static_cast<int64_t>(ftello(f));
#endif
}
}  // namespace

unsigned char* ReadWholeFile(const char* path, size_t* lengthOut) {
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) {
    std::printf("open %s failed!\n", path ? path : "(null)");
    return nullptr;
  }
  unsigned char* buffer = nullptr;
  const int64_t end = SeekTo(f, 0, SEEK_END) == 0 ? Tell(f) : -1;
  // A buffer that cannot be had (a large package in a 32-bit process) is a
  // failed read, not a crash.
  if (end >= 0 && static_cast<uint64_t>(end) < SIZE_MAX) buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(end) + 1));
  const size_t length = buffer ? static_cast<size_t>(end) : 0;
  if (!buffer || SeekTo(f, 0, SEEK_SET) != 0 || std::fread(buffer, length, 1, f) != 1) {
    std::fclose(f);
    std::free(buffer);
    std::printf("read %s failed!\n", path);
    return nullptr;
  }
  std::fclose(f);
  buffer[length] = 0;
  if (lengthOut) *lengthOut = length;
  return buffer;
}

}  // namespace station
