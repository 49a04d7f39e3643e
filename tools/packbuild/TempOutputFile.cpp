#include "TempOutputFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstring>
#include <exception>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace packbuild {

namespace {

// Enough draws that only a folder filled on purpose runs out of them.
constexpr int kDraws = 100;

std::string DrawRandomName() {
  uint64_t bits = 0;
  try {
    std::random_device source;
    bits = static_cast<uint64_t>(source()) << 32 ^ source();
  } catch (const std::exception&) {
    // No random source: the time and a count still give names of our own,
    // and the exclusive create keeps any taken name safe.
    static std::atomic<uint64_t> count{0};
    bits = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (count++ * 0x9E3779B97F4A7C15ull);
  }
  char name[17];
  std::snprintf(name, sizeof name, "%016" PRIx64, bits);
  return name;
}

// A new file at `path` for writing, or -1 with errno; never an existing
// file, nor the target of a link at `path`.
int CreateNew(const std::string& path) {
#ifdef _WIN32
  return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
#else
  // 0666 as fopen would create it, less the umask.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
#endif
}

std::FILE* WriteStream(int fd) {
#ifdef _WIN32
  return _fdopen(fd, "wb");
#else
  return fdopen(fd, "wb");
#endif
}

void CloseDescriptor(int fd) {
#ifdef _WIN32
  _close(fd);
#else
  ::close(fd);
#endif
}

int SyncToDisk(std::FILE* f) {
#ifdef _WIN32
  return _commit(_fileno(f));
#else
  return fsync(fileno(f));
#endif
}

std::string SysError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

TempOutputFile::~TempOutputFile() {
  if (path_.empty()) return;
  if (file_) std::fclose(file_);
  std::remove(path_.c_str());
}

std::string TempOutputFile::Create(const char* outPath, TempNameDraw draw) {
  if (!draw) draw = DrawRandomName;
  for (int i = 0;; ++i) {
    const std::string path = std::string(outPath) + "." + draw() + ".partial";
    const int fd = CreateNew(path);
    if (fd < 0) {
      if (errno == EEXIST && i + 1 < kDraws) continue;
      return SysError("cannot create", path);
    }
    std::FILE* f = WriteStream(fd);
    if (!f) {
      const std::string why = SysError("cannot create", path);
      CloseDescriptor(fd);
      std::remove(path.c_str());
      return why;
    }
    file_ = f;
    path_ = path;
    outPath_ = outPath;
    return {};
  }
}

std::string TempOutputFile::Commit() {
  if (std::fflush(file_) != 0 || SyncToDisk(file_) != 0) return SysError("cannot write", path_);
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (closed != 0) return SysError("cannot write", path_);
#ifdef _WIN32
  std::remove(outPath_.c_str());  // rename does not replace on Windows
#endif
  if (std::rename(path_.c_str(), outPath_.c_str()) != 0) return SysError("cannot rename to", outPath_);
  path_.clear();
  return {};
}

}  // namespace packbuild
