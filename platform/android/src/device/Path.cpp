// Fixed device paths, placed under the test root when one is set.
#include <device/Path.h>

#include <fcntl.h>
#include <stdlib.h>

#ifndef QN_PHONE_BUILD
#include <mutex>
#endif

namespace device {

#ifdef QN_PHONE_BUILD

std::string Path(const char* fixedPath) { return fixedPath; }

#else

namespace {
std::mutex g_mu;
// Tells a root set to "" from no root set: the first leaves paths unprefixed even with
// QN_DEVICE_ROOT in the environment, the second falls back to that variable.
bool g_rootSet = false;
std::string g_root;
}  // namespace

void SetRoot(const char* root) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_rootSet = root != nullptr;
  g_root = root ? root : "";
}

std::string Path(const char* fixedPath) {
  std::string root;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_rootSet) {
      root = g_root;
    } else if (const char* env = getenv("QN_DEVICE_ROOT")) {
      root = env;
    }
  }
  // Relative paths and an empty root pass through unchanged. Otherwise the root's trailing slashes
  // go first, so "/tmp/r/" with "/dev/x" gives "/tmp/r/dev/x", not a double slash.
  if (fixedPath[0] != '/' || root.empty()) return fixedPath;
  while (!root.empty() && root.back() == '/') root.pop_back();
  return root + fixedPath;
}

#endif

int Open(const char* fixedPath, int flags, mode_t mode) {
  return open(Path(fixedPath).c_str(), flags, mode);
}

FILE* Fopen(const char* fixedPath, const char* mode) {
  return fopen(Path(fixedPath).c_str(), mode);
}

DIR* Opendir(const char* fixedPath) { return opendir(Path(fixedPath).c_str()); }

int Remove(const char* fixedPath) { return remove(Path(fixedPath).c_str()); }

}  // namespace device
