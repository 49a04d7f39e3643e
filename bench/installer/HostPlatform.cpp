/*
 * Serves folder listings and file reads from the Linux file system to code that passes wide
 * backslash paths. ListFolder and OpenForReading both send their argument through HostPath first,
 * so a path stays wide text until just before the system call. OpenForReading hands the open
 * descriptor to a HostFile, which closes it when the caller drops the returned pointer.
 */
#include "HostPlatform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace penwick::bench {
namespace {

class HostFile : public ByteSource {
 public:
  explicit HostFile(int fd) : fd_(fd) {}
  ~HostFile() override { close(fd_); }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  int64_t Read(unsigned char* buffer, size_t size) override { return read(fd_, buffer, size); }
  bool Rewind() override { return lseek(fd_, 0, SEEK_SET) == 0; }

 private:
  int fd_;
};

}  // namespace

std::string HostPlatform::HostPath(const CString& path) {
  std::string out = Narrow(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

uint32_t HostPlatform::ModulePath(CString& path) {
  path = L"\\bench\\Penwick.exe";
  return static_cast<uint32_t>(path.size());
}

// Takes only patterns ending in "*.*": "\a\inf\*.*" becomes "/a/inf/" for opendir. Entries are
// added to what the vector already holds, "." and ".." among them.
bool HostPlatform::ListFolder(const CString& pattern, std::vector<FolderEntry>& entries) {
  std::string folder = HostPath(pattern);
  if (folder.size() < 3 || folder.compare(folder.size() - 3, 3, "*.*") != 0) return false;
  folder.resize(folder.size() - 3);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  while (dirent* e = readdir(dir)) {
    FolderEntry entry;
    entry.name = Widen(e->d_name);
    entry.isFolder = e->d_type == DT_DIR;
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  return true;
}

std::unique_ptr<ByteSource> HostPlatform::OpenForReading(const CString& path) {
  const int fd = open(HostPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<HostFile>(fd);
}

bool HostPlatform::CopyFileOver(const CString&, const CString&) { return false; }

}  // namespace penwick::bench
