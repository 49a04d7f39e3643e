// What one simulated phone has flashed: the downloads that a "flash:raw"
// committed, in order. Always a running digest; optionally also a file, so
// a test can compare byte for byte without the simulator holding images in
// memory.
#pragma once

#include "ContentHash.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace phonesim {

class PhoneStore {
 public:
  ~PhoneStore();
  // Keeps a copy in `path` from now on (created empty). False when it cannot.
  bool OpenFile(const std::string& path);

  void Erase();
  void BeginDownload();
  void Append(const void* data, size_t size);
  // Adds the pending download to what the phone holds; false without one.
  bool Commit();

  struct Snapshot {
    uint64_t digest;
    uint64_t length;
    std::string path;
  };
  Snapshot Get();

 private:
  std::mutex lock_;
  simwire::ContentHash committed_;
  simwire::ContentHash pending_;
  uint64_t committedLength_ = 0;
  uint64_t pendingLength_ = 0;
  bool hasPending_ = false;
  int fd_ = -1;
  std::string path_;
};

}  // namespace phonesim
