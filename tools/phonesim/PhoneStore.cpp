/*
 * Tracks flashed data as a running hash and length, with an optional file that holds the committed
 * bytes followed by the pending download. BeginDownload, Append and Commit are called in that
 * order, each under the store's mutex.
 */
#include "PhoneStore.h"

#include <fcntl.h>
#include <unistd.h>

namespace phonesim {

PhoneStore::~PhoneStore() {
  if (fd_ >= 0) ::close(fd_);
}

bool PhoneStore::OpenFile(const std::string& path) {
  std::lock_guard<std::mutex> hold(lock_);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // The old file is given up only once the new one is open.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  path_ = path;
  return true;
}

void PhoneStore::Erase() {
  std::lock_guard<std::mutex> hold(lock_);
  committed_.Reset();
  committedLength_ = 0;
  hasPending_ = false;
  pendingLength_ = 0;
  if (fd_ >= 0 && ::ftruncate(fd_, 0) != 0) {
  }
}

void PhoneStore::BeginDownload() {
  std::lock_guard<std::mutex> hold(lock_);
  // Continuing from the committed hash makes the digest cover all flashes in order. The truncation
  // below drops bytes of an unfinished download.
  pending_ = committed_;
  pendingLength_ = 0;
  hasPending_ = true;
  if (fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(committedLength_)) != 0) {
  }
}

void PhoneStore::Append(const void* data, size_t size) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!hasPending_) return;
  pending_.Update(data, size);
  if (fd_ >= 0) {
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    // With 100 bytes committed and 20 pending, the next write goes to offset 120.
    off_t at = static_cast<off_t>(committedLength_ + pendingLength_);
    while (left > 0) {
      const ssize_t n = ::pwrite(fd_, p, left, at);
      if (n <= 0) break;
      p += n;
      left -= static_cast<size_t>(n);
      at += n;
    }
  }
  pendingLength_ += size;
}

bool PhoneStore::Commit() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!hasPending_) return false;
  committed_ = pending_;
  committedLength_ += pendingLength_;
  pendingLength_ = 0;
  hasPending_ = false;
  return true;
}

PhoneStore::Snapshot PhoneStore::Get() {
  std::lock_guard<std::mutex> hold(lock_);
  // Pending bytes are not counted, though the file may already hold them.
  return {committed_.Digest(), committedLength_, path_};
}

}  // namespace phonesim
