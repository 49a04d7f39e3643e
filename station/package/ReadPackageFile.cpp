// The package file read with its body's CRC computed alongside: the trailer
// is read first, so the body's place is known, then the rest in blocks
// while a second thread folds each block into the CRC as it lands. Opening
// then costs the read and the CRC of the last block only.
#include "Crc32.h"
#include "Package.h"
#include "WholeFileRead.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace station {

namespace {

constexpr size_t kTrailerSize = 8;

uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The CRC of buffer[begin, end), taken as far as the reader says the bytes
// have landed.
class BodyChecker {
 public:
  BodyChecker(const unsigned char* buffer, size_t begin, size_t end)
      : buffer_(buffer), done_(begin), end_(end), crc_(kPackageCrcStart) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      // No thread to be had: the CRC is taken at the end instead.
    }
  }

  ~BodyChecker() { Stop(); }

  // Bytes before `upTo` are in the buffer.
  void Landed(size_t upTo) {
    std::lock_guard<std::mutex> lock(mutex_);
    landed_ = upTo;
    wake_.notify_one();
  }

  // The CRC of the whole range, once every byte of it has landed.
  uint32_t Result() {
    Stop();
    if (done_ < end_) crc_ = Crc32Update(buffer_ + done_, end_ - done_, crc_);
    return crc_;
  }

 private:
  void Run() {
    for (;;) {
      size_t upTo;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stopped_ || landed_ > done_; });
        if (landed_ <= done_) return;
        upTo = std::min(landed_, end_);
      }
      crc_ = Crc32Update(buffer_ + done_, upTo - done_, crc_);
      done_ = upTo;
      if (done_ == end_) return;
    }
  }

  // Once the thread is joined, done_ and crc_ are this thread's again.
  void Stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
      wake_.notify_one();
    }
    thread_.join();
  }

  const unsigned char* const buffer_;
  size_t done_;  // the thread's while it runs
  const size_t end_;
  uint32_t crc_;  // the thread's while it runs
  std::mutex mutex_;
  std::condition_variable wake_;
  size_t landed_ = 0;
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace

PackageFileRead ReadPackageFile(const char* path, size_t blockSize) {
  PackageFileRead out{};
  WholeFileRead read;
  if (!read.Open(path)) return out;
  const size_t length = read.Length();
  if (blockSize == 0) blockSize = kPackageReadBlock;

  // No trailer, or one naming more bytes than the file has: a plain read.
  if (length < kTrailerSize || !read.Read(length - kTrailerSize, kTrailerSize)) {
    out.buffer = read.Finish(length < kTrailerSize && read.Read(0, length), &out.length);
    return out;
  }
  const size_t head = length - kTrailerSize;
  const uint32_t bodyLength = Le32(read.Buffer() + head);
  if (bodyLength > head) {
    out.buffer = read.Finish(read.Read(0, head), &out.length);
    return out;
  }

  BodyChecker checker(read.Buffer(), head - bodyLength, head);
  bool ok = true;
  for (size_t at = 0; ok && at < head; at += blockSize) {
    const size_t n = std::min(blockSize, head - at);
    ok = read.Read(at, n);
    if (ok) checker.Landed(at + n);
  }
  if (ok) {
    out.bodyChecked = true;
    out.bodyCrc = checker.Result();
  }
  out.buffer = read.Finish(ok, &out.length);
  return out;
}

}  // namespace station
