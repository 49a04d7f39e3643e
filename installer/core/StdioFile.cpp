/*
 * Turns the byte pieces of a ByteSource into lines through one buffer, whose unread part lies
 * between pos_ and end_. ReadString uses up that part and calls Fill when it is empty, so a line
 * may span several pieces. SeekToBegin empties the buffer along with the rewind to keep both in
 * step.
 */
#include "StdioFile.h"

#include <cstring>

namespace penwick {

CStdioFile theInfFile;

namespace {
constexpr size_t kChunk = 16 * 1024;
}

bool CStdioFile::Open(Platform& platform, const CString& path) {
  Close();
  source_ = platform.OpenForReading(path);
  if (!source_) return false;
  buffer_.resize(kChunk);
  pos_ = end_ = 0;
  eof_ = false;
  return true;
}

void CStdioFile::Close() {
  source_.reset();
  pos_ = end_ = 0;
  eof_ = false;
}

void CStdioFile::SeekToBegin() {
  if (!source_ || !source_->Rewind()) throw FileReadError();
  pos_ = end_ = 0;
  eof_ = false;
}

bool CStdioFile::Fill() {
  if (eof_ || !source_) return false;
  const int64_t n = source_->Read(buffer_.data(), buffer_.size());
  if (n < 0) throw FileReadError();
  // As the C run time's text mode reads: a Ctrl-Z ends the file.
  const auto* ctrlZ = static_cast<const unsigned char*>(std::memchr(buffer_.data(), 0x1A, static_cast<size_t>(n)));
  // Kept for the next Fill, since the bytes before the Ctrl-Z are handed out first.
  if (ctrlZ) eof_ = true;
  pos_ = 0;
  end_ = ctrlZ ? static_cast<size_t>(ctrlZ - buffer_.data()) : static_cast<size_t>(n);
  if (end_ == 0) {
    eof_ = true;
    return false;
  }
  return true;
}

bool CStdioFile::ReadString(CString& line) {
  line.clear();
  bool any = false;
  for (;;) {
    if (pos_ == end_ && !Fill()) break;
    // Makes an empty line, and a last line without a line feed, count as lines.
    any = true;
    const unsigned char* begin = buffer_.data() + pos_;
    const unsigned char* stop = buffer_.data() + end_;
    const unsigned char* p = begin;
    while (p != stop && *p != '\n') ++p;
    for (const unsigned char* q = begin; q != p; ++q) line.push_back(static_cast<wchar_t>(*q));
    pos_ += static_cast<size_t>(p - begin);
    if (p != stop) {
      ++pos_;  // the line feed
      if (!line.empty() && line.back() == L'\r') line.pop_back();
      return true;
    }
  }
  return any;
}

}  // namespace penwick
