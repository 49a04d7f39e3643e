#include "ScratchFile.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>

namespace fuzzsupport {
namespace {

class ScratchFolder {
 public:
  ScratchFolder() {
    // In memory where the system has it: a file rewritten for every input
    // on a disk costs more than the parser under test.
    std::error_code ec;
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path(ec).string();
    if (base.empty()) base = "/tmp";
    std::string pattern = base + "/qn-fuzz-XXXXXX";
    if (!mkdtemp(&pattern[0])) std::abort();
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::map<std::string, std::string> files;

 private:
  std::string path_;
};

ScratchFolder& Folder() {
  static ScratchFolder folder;
  return folder;
}

}  // namespace

const std::string& WriteScratchFile(const char* name, const void* data, size_t size) {
  ScratchFolder& folder = Folder();
  std::string& path = folder.files[name];
  if (path.empty()) path = folder.path() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) std::abort();
  return path;
}

}  // namespace fuzzsupport
