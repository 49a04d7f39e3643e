// The file a package is written into before it takes the output's name: a
// new file of the builder's own in the output's folder, made exclusively
// under a name drawn at random. An existing file there (an input, or a link
// planted by someone else) is never opened, so it is never truncated and
// never written through; the name is drawn again instead.
#pragma once

#include <cstdio>
#include <string>

namespace packbuild {

// The part of a temporary's name that makes it unique. The default draws
// 64 random bits; tests give their own to land on names they have taken.
using TempNameDraw = std::string (*)();

class TempOutputFile {
 public:
  TempOutputFile() = default;
  ~TempOutputFile();  // an uncommitted temporary is closed and removed
  TempOutputFile(const TempOutputFile&) = delete;
  TempOutputFile& operator=(const TempOutputFile&) = delete;

  // Creates OUT.<drawn>.partial beside `outPath` for binary writing,
  // drawing again while the name is taken. Empty string on success, else
  // the reason.
  std::string Create(const char* outPath, TempNameDraw draw = nullptr);

  std::FILE* file() const { return file_; }
  const std::string& path() const { return path_; }

  // Flushes the file to the disk, closes it and renames it to the output
  // path. Empty string on success; else the reason, and the temporary is
  // gone.
  std::string Commit();

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  std::string outPath_;
};

}  // namespace packbuild
