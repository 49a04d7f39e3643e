// Line reader over one file of the platform: each byte one character, a
// carriage return before a line feed dropped, lines of any length, a Ctrl-Z
// (0x1A) the end of the file, as the C run time's text mode reads.
#pragma once

#include "InfStrings.h"
#include "Platform.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace penwick {

// A read error inside an open file.
class FileReadError : public std::runtime_error {
 public:
  FileReadError() : std::runtime_error("file read error") {}
};

class CStdioFile {
 public:
  CStdioFile() = default;
  CStdioFile(const CStdioFile&) = delete;
  CStdioFile& operator=(const CStdioFile&) = delete;

  // Opens `path` for reading (closing any file held before); false when it
  // cannot be opened.
  bool Open(Platform& platform, const CString& path);
  void Close();
  bool IsOpen() const { return source_ != nullptr; }

  // Back to the first line; throws FileReadError when that fails.
  void SeekToBegin();

  // Next line without its line end; false at the end of the file. Throws
  // FileReadError on a read error.
  bool ReadString(CString& line);

 private:
  bool Fill();

  std::unique_ptr<ByteSource> source_;
  std::vector<unsigned char> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
};

// The one text file through which every INF is opened, read and closed.
extern CStdioFile theInfFile;

// Closes theInfFile when it leaves scope, on every way out.
class InfFileCloser {
 public:
  InfFileCloser() = default;
  InfFileCloser(const InfFileCloser&) = delete;
  InfFileCloser& operator=(const InfFileCloser&) = delete;
  ~InfFileCloser() { theInfFile.Close(); }
};

}  // namespace penwick
