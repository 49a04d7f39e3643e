// The steps of reading a whole file into one buffer, shared by ReadWholeFile
// and ReadPackageFile so that both fail, and say so, alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace station {

class WholeFileRead {
 public:
  // Opens the file and takes a buffer of its length plus one NUL. False,
  // with "open %s failed!\n" or "read %s failed!\n" printed, when the file
  // cannot be opened, its length found or the buffer had, or it is empty.
  bool Open(const char* path);
  ~WholeFileRead();

  unsigned char* Buffer() const { return buffer_; }
  size_t Length() const { return length_; }

  // Reads file bytes [offset, offset + n) to the same place in the buffer
  // (nothing to read for n = 0).
  bool Read(size_t offset, size_t n);

  // The buffer, now the caller's, and the length; or, when `ok` is false,
  // null after "read %s failed!\n".
  unsigned char* Finish(bool ok, size_t* lengthOut);

 private:
  const char* path_ = nullptr;
  std::FILE* file_ = nullptr;
  unsigned char* buffer_ = nullptr;
  size_t length_ = 0;
  int64_t position_ = -1;  // where the next fread starts, -1 unknown
};

}  // namespace station
