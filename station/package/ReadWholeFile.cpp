#include "Package.h"
#include "WholeFileRead.h"

#include <cstdlib>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

void SayReadFailed(const char* path) { std::printf("read %s failed!\n", path); }

// The file for binary reading, or null; `notRegular` is set when it opened
// but is no regular file. Natively a FIFO or a device is opened without
// waiting and refused, so a FIFO that nothing writes to is a failed read
// rather than a wait for ever; Windows builds open as the station does.
std::FILE* OpenForReading(const char* path, bool* notRegular) {
#ifdef _WIN32
  (void)notRegular;
  return std::fopen(path, "rb");
#else
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *notRegular = true;
    ::close(fd);
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = fdopen(fd, "rb");
  if (!f) ::close(fd);
  return f;
#endif
}
}  // namespace

bool WholeFileRead::Open(const char* path) {
  path_ = path;
  bool notRegular = false;
  file_ = path ? OpenForReading(path, &notRegular) : nullptr;
  if (!file_) {
    if (notRegular)
      SayReadFailed(path);
    else
      std::printf("open %s failed!\n", path ? path : "(null)");
    return false;
  }
  const int64_t end = SeekTo(file_, 0, SEEK_END) == 0 ? Tell(file_) : -1;
  // A buffer that cannot be had (a large package in a 32-bit process) is a
  // failed read, not a crash. An empty file is a failed read too.
  if (end > 0 && static_cast<uint64_t>(end) < SIZE_MAX)
    buffer_ = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(end) + 1));
  if (!buffer_) {
    SayReadFailed(path);
    return false;
  }
  length_ = static_cast<size_t>(end);
  buffer_[length_] = 0;
  return true;
}

WholeFileRead::~WholeFileRead() {
  if (file_) std::fclose(file_);
  std::free(buffer_);
}

bool WholeFileRead::Read(size_t offset, size_t n) {
  if (offset > length_ || n > length_ - offset) return false;
  if (n == 0) return true;
  if (position_ != static_cast<int64_t>(offset) && SeekTo(file_, static_cast<int64_t>(offset), SEEK_SET) != 0) {
    position_ = -1;
    return false;
  }
  if (std::fread(buffer_ + offset, n, 1, file_) != 1) {
    position_ = -1;
    return false;
  }
  position_ = static_cast<int64_t>(offset + n);
  return true;
}

unsigned char* WholeFileRead::Finish(bool ok, size_t* lengthOut) {
  std::fclose(file_);
  file_ = nullptr;
  if (!ok) {
    SayReadFailed(path_);
    return nullptr;
  }
  unsigned char* buffer = buffer_;
  buffer_ = nullptr;
  if (lengthOut) *lengthOut = length_;
  return buffer;
}

unsigned char* ReadWholeFile(const char* path, size_t* lengthOut) {
  WholeFileRead read;
  if (!read.Open(path)) return nullptr;
  return read.Finish(read.Read(0, read.Length()), lengthOut);
}

}  // namespace station
