#include "StdioFile.h"

namespace penwick {

CStdioFile theInfFile;

namespace {
constexpr size_t kChunk = 16 * 1024;
constexpr wchar_t kCtrlZ = 0x1A;
}  // namespace

bool CStdioFile::Open(Platform& platform, const CString& path) {
  Close();
  source_ = platform.OpenForReading(path);
  if (!source_) return false;
  raw_.resize(kChunk);
  Restart();
  return true;
}

void CStdioFile::Close() {
  source_.reset();
  Restart();
}

void CStdioFile::Restart() {
  waiting_.clear();
  text_.clear();
  pos_ = 0;
  encoding_ = Encoding::Unknown;
  sourceEnded_ = false;
  eof_ = false;
}

void CStdioFile::SeekToBegin() {
  if (!source_ || !source_->Rewind()) throw FileReadError();
  Restart();
}

size_t CStdioFile::ReadBytes(unsigned char* to, size_t size) {
  if (sourceEnded_) return 0;
  const int64_t n = source_->Read(to, size);
  if (n < 0) throw FileReadError();
  if (n == 0) sourceEnded_ = true;
  return static_cast<size_t>(n);
}

void CStdioFile::ReadByteOrderMark() {
  unsigned char head[3];
  size_t got = 0;
  while (got < sizeof head) {
    const size_t n = ReadBytes(head + got, sizeof head - got);
    if (n == 0) break;
    got += n;
  }
  size_t skip = 0;
  if (got >= 2 && head[0] == 0xFF && head[1] == 0xFE) {
    encoding_ = Encoding::Utf16Le;
    skip = 2;
  } else {
    encoding_ = Encoding::Bytes;
    if (got == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) skip = 3;
  }
  waiting_.assign(head + skip, head + got);
}

bool CStdioFile::Fill() {
  if (!source_) return false;
  if (encoding_ == Encoding::Unknown) ReadByteOrderMark();
  text_.clear();
  pos_ = 0;
  const size_t unit = encoding_ == Encoding::Utf16Le ? 2 : 1;
  while (text_.empty() && !eof_) {
    if (waiting_.size() < unit) {
      const size_t n = ReadBytes(raw_.data(), raw_.size());
      if (n == 0) {
        eof_ = true;  // an odd last byte of UTF-16 text is no character
        break;
      }
      waiting_.insert(waiting_.end(), raw_.data(), raw_.data() + n);
    }
    size_t i = 0;
    for (; i + unit <= waiting_.size(); i += unit) {
      const wchar_t c = unit == 2 ? static_cast<wchar_t>(waiting_[i] | (waiting_[i + 1] << 8))
                                  : static_cast<wchar_t>(waiting_[i]);
      if (c == kCtrlZ) {  // as the C run time's text mode reads: the end of the file
        eof_ = true;
        break;
      }
      text_.push_back(c);
    }
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return !text_.empty();
}

bool CStdioFile::ReadString(CString& line) {
  line.clear();
  bool any = false;
  for (;;) {
    if (pos_ == text_.size() && !Fill()) break;
    any = true;
    const size_t stop = text_.find(L'\n', pos_);
    if (stop == CString::npos) {
      line.append(text_, pos_, CString::npos);
      pos_ = text_.size();
      continue;
    }
    line.append(text_, pos_, stop - pos_);
    pos_ = stop + 1;
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    return true;
  }
  return any;
}

}  // namespace penwick
