#include "InputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace packbuild {

InputFile::~InputFile() {
  if (map_) munmap(map_, size_);
}

std::string InputFile::Open(const char* path) {
  // Without waiting: a FIFO would block the open until something writes
  // to it; it is refused below with every other file that is not regular.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::string("cannot open ") + path + ": " + std::strerror(errno);
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return std::string("cannot read ") + path + ": " + std::strerror(e);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::string("cannot read ") + path + ": not a regular file";
  }
  size_ = static_cast<uint64_t>(st.st_size);
  if (size_ == 0) {
    ::close(fd);
    static const unsigned char kEmpty = 0;
    data_ = &kEmpty;
    return {};
  }
  void* m = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
  const int e = errno;
  ::close(fd);
  if (m == MAP_FAILED) {
    size_ = 0;
    return std::string("cannot read ") + path + ": " + std::strerror(e);
  }
  madvise(m, size_, MADV_SEQUENTIAL);
  map_ = m;
  data_ = static_cast<const unsigned char*>(m);
  return {};
}

}  // namespace packbuild
