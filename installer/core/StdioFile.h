// Line reader over one file of the platform, as the C run time's text mode
// reads: a carriage return before a line feed dropped, lines of any length,
// a Ctrl-Z (0x1A) the end of the file. A file that starts with a UTF-16 LE
// byte-order mark is read as UTF-16 LE; any other file byte by byte, one
// byte one character, without a UTF-8 byte-order mark if it has one.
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
  // The same, the line kept in the file's own buffer (valid until the next
  // read), so that reading a file costs no allocation per line.
  bool ReadLine(CStringView& line);

 private:
  enum class Encoding { Unknown, Bytes, Utf16Le };

  void Restart();
  // Reads up to `size` bytes; 0 at the end of the file.
  size_t ReadBytes(unsigned char* to, size_t size);
  // Reads the first bytes and takes the encoding from them; a byte-order
  // mark is dropped.
  void ReadByteOrderMark();
  // Moves the undecoded rest (less than a character) to the front and reads
  // behind it; false when the file has nothing more.
  bool ReadMore();

  std::unique_ptr<ByteSource> source_;
  // Bytes read; [begin_, end_) not decoded yet. Lines are decoded straight
  // from here, so a reader that stops early decodes no more than it needs.
  std::vector<unsigned char> bytes_;
  size_t begin_ = 0;
  size_t end_ = 0;
  Encoding encoding_ = Encoding::Unknown;
  bool readSinceStart_ = false;  // the source has moved from its first byte
  bool sourceEnded_ = false;
  bool eof_ = false;  // no character is left (the end, or a Ctrl-Z)
  CString line_;      // ReadLine's buffer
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
