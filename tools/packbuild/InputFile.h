// A read-only view of a whole input file (mapped, so a large image is in
// memory once, paged in as it is written out).
#pragma once

#include <cstdint>
#include <string>

namespace packbuild {

class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Empty string on success, else the reason.
  std::string Open(const char* path);
  const unsigned char* data() const { return data_; }
  uint64_t size() const { return size_; }

 private:
  const unsigned char* data_ = nullptr;
  uint64_t size_ = 0;
  void* map_ = nullptr;
};

}  // namespace packbuild
