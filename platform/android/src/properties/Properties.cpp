// Stand-in system properties. With a folder (QN_PROPERTY_DIR, or one set
// by a test) every key is one file holding its value, replaced by rename so
// that readers in other processes never see half a value; without one the
// values live in this process.
#include <cutils/properties.h>
#include <standin/Properties.h>

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

namespace {

std::mutex g_mu;
bool g_dirSet = false;
std::string g_dir;
std::map<std::string, std::string> g_values;

std::string Folder() {
  if (g_dirSet) return g_dir;
  const char* env = getenv("QN_PROPERTY_DIR");
  return env ? env : "";
}

// Keys become file names: letters, digits and ". _ - : @" only, not
// starting with a dot (temporary files start with one).
bool UsableKey(const char* key) {
  if (!key || !*key || *key == '.') return false;
  size_t n = 0;
  for (const char* p = key; *p; ++p, ++n) {
    char c = *p;
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              strchr("._-:@", c) != nullptr;
    if (!ok || n >= 200) return false;
  }
  return true;
}

bool ReadFromFolder(const std::string& dir, const char* key, std::string& value) {
  int fd = open((dir + "/" + key).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[PROPERTY_VALUE_MAX];
  ssize_t n = read(fd, buf, PROPERTY_VALUE_MAX - 1);
  close(fd);
  if (n < 0) return false;
  value.assign(buf, static_cast<size_t>(n));
  return true;
}

bool WriteToFolder(const std::string& dir, const char* key, const char* value) {
  mkdir(dir.c_str(), 0755);
  std::string tmp = dir + "/." + key + ".XXXXXX";
  int fd = mkstemp(&tmp[0]);
  if (fd < 0) return false;
  size_t len = strlen(value);
  bool ok = write(fd, value, len) == static_cast<ssize_t>(len);
  ok = (close(fd) == 0) && ok;
  if (ok) ok = rename(tmp.c_str(), (dir + "/" + key).c_str()) == 0;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

}  // namespace

extern "C" int property_get(const char* key, char* value, const char* default_value) {
  std::string v;
  if (UsableKey(key)) {
    std::unique_lock<std::mutex> lock(g_mu);
    std::string dir = Folder();
    if (!dir.empty()) {
      lock.unlock();  // the folder is shared with other processes anyway
      ReadFromFolder(dir, key, v);
    } else {
      auto it = g_values.find(key);
      if (it != g_values.end()) v = it->second;
    }
  }
  if (v.empty() && default_value) v = default_value;
  if (v.size() > PROPERTY_VALUE_MAX - 1) v.resize(PROPERTY_VALUE_MAX - 1);
  memcpy(value, v.c_str(), v.size() + 1);
  return static_cast<int>(v.size());
}

extern "C" int property_set(const char* key, const char* value) {
  if (!value) value = "";
  if (!UsableKey(key) || strlen(value) >= PROPERTY_VALUE_MAX) return -1;
  std::unique_lock<std::mutex> lock(g_mu);
  std::string dir = Folder();
  if (dir.empty()) {
    g_values[key] = value;
    return 0;
  }
  lock.unlock();
  return WriteToFolder(dir, key, value) ? 0 : -1;
}

namespace standin {

void SetPropertyDir(const char* dir) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_dirSet = dir != nullptr;
  g_dir = dir ? dir : "";
}

void ClearInProcessProperties() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_values.clear();
}

}  // namespace standin
