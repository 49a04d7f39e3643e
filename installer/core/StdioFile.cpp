#include "StdioFile.h"

#include <cstring>

namespace penwick {

CStdioFile theInfFile;

namespace {
constexpr size_t kChunk = 16 * 1024;
constexpr unsigned char kCtrlZ = 0x1A;

// Appends `count` characters of `unit` bytes each (1, or 2 for UTF-16 LE)
// and returns where a line feed or a Ctrl-Z stopped the run (`count` when
// neither came).
size_t DecodeUntilLineEnd(const unsigned char* from, size_t count, size_t unit, CString& line) {
  const size_t before = line.size();
  if (unit == 1) {
    const void* lf = std::memchr(from, '\n', count);
    size_t n = lf ? static_cast<size_t>(static_cast<const unsigned char*>(lf) - from) : count;
    if (const void* z = std::memchr(from, kCtrlZ, n)) n = static_cast<size_t>(static_cast<const unsigned char*>(z) - from);
    line.resize(before + n);
    for (size_t i = 0; i < n; ++i) line[before + i] = static_cast<wchar_t>(from[i]);
    return n;
  }
  size_t n = 0;
  for (; n < count; ++n) {
    const unsigned c = from[2 * n] | (from[2 * n + 1] << 8);
    if (c == L'\n' || c == kCtrlZ) break;
  }
  line.resize(before + n);
  for (size_t i = 0; i < n; ++i)
    line[before + i] = static_cast<wchar_t>(from[2 * i] | (from[2 * i + 1] << 8));
  return n;
}

}  // namespace

bool CStdioFile::Open(Platform& platform, const CString& path) {
  Close();
  source_ = platform.OpenForReading(path);
  if (!source_) return false;
  bytes_.resize(kChunk);
  return true;
}

void CStdioFile::Close() {
  source_.reset();
  Restart();
  readSinceStart_ = false;
}

void CStdioFile::Restart() {
  begin_ = 0;
  end_ = 0;
  encoding_ = Encoding::Unknown;
  sourceEnded_ = false;
  eof_ = false;
}

void CStdioFile::SeekToBegin() {
  if (!source_) throw FileReadError();
  // A source not read yet stands at its start already.
  if (readSinceStart_ && !source_->Rewind()) throw FileReadError();
  readSinceStart_ = false;
  Restart();
}

size_t CStdioFile::ReadBytes(unsigned char* to, size_t size) {
  if (sourceEnded_) return 0;
  readSinceStart_ = true;
  const int64_t n = source_->Read(to, size);
  if (n < 0) throw FileReadError();
  if (n == 0) sourceEnded_ = true;
  return static_cast<size_t>(n);
}

void CStdioFile::ReadByteOrderMark() {
  // A whole chunk at once; only short reads need more to see three bytes.
  while (end_ < 3) {
    const size_t n = ReadBytes(bytes_.data() + end_, bytes_.size() - end_);
    if (n == 0) break;
    end_ += n;
  }
  const unsigned char* head = bytes_.data();
  if (end_ >= 2 && head[0] == 0xFF && head[1] == 0xFE) {
    encoding_ = Encoding::Utf16Le;
    begin_ = 2;
  } else {
    encoding_ = Encoding::Bytes;
    if (end_ >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) begin_ = 3;
  }
}

bool CStdioFile::ReadMore() {
  const size_t rest = end_ - begin_;
  std::memmove(bytes_.data(), bytes_.data() + begin_, rest);
  begin_ = 0;
  end_ = rest;
  const size_t n = ReadBytes(bytes_.data() + end_, bytes_.size() - end_);
  end_ += n;
  return n > 0;
}

bool CStdioFile::ReadString(CString& line) {
  line.clear();
  if (!source_) return false;
  if (encoding_ == Encoding::Unknown) ReadByteOrderMark();
  const size_t unit = encoding_ == Encoding::Utf16Le ? 2 : 1;
  bool any = false;
  while (!eof_) {
    if (end_ - begin_ < unit) {
      if (!ReadMore()) eof_ = true;  // an odd last byte of UTF-16 text is no character
      continue;
    }
    const size_t count = (end_ - begin_) / unit;
    const unsigned char* from = bytes_.data() + begin_;
    const size_t n = DecodeUntilLineEnd(from, count, unit, line);
    begin_ += n * unit;
    if (n > 0) any = true;
    if (n == count) continue;
    const bool ctrlZ = from[n * unit] == kCtrlZ && (unit == 1 || from[n * unit + 1] == 0);
    if (ctrlZ) {  // as the C run time's text mode reads: the end of the file
      eof_ = true;
      break;
    }
    begin_ += unit;
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    return true;
  }
  return any;
}

bool CStdioFile::ReadLine(CStringView& line) {
  const bool got = ReadString(line_);
  line = line_;
  return got;
}

}  // namespace penwick
