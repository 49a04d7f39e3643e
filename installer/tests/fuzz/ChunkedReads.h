// The fake Windows with every file read in pieces of a chosen size, so a
// target can check that nothing depends on where a read ends.
#pragma once

#include "FakePlatform.h"

#include <algorithm>
#include <memory>

namespace penwick::fuzz {

class ChunkedSource : public ByteSource {
 public:
  ChunkedSource(std::unique_ptr<ByteSource> inner, size_t piece) : inner_(std::move(inner)), piece_(piece) {}
  int64_t Read(unsigned char* buffer, size_t size) override { return inner_->Read(buffer, std::min(size, piece_)); }
  bool Rewind() override { return inner_->Rewind(); }

 private:
  std::unique_ptr<ByteSource> inner_;
  size_t piece_;
};

class ChunkedPlatform : public test::FakePlatform {
 public:
  explicit ChunkedPlatform(size_t piece) : piece_(piece) {}
  std::unique_ptr<ByteSource> OpenForReading(const CString& path) override {
    std::unique_ptr<ByteSource> inner = FakePlatform::OpenForReading(path);
    if (!inner) return nullptr;
    return std::make_unique<ChunkedSource>(std::move(inner), piece_);
  }

 private:
  size_t piece_;
};

}  // namespace penwick::fuzz
