/*
 * Builds a private folder tree under the system's temporary directory and points device::SetRoot
 * at it while the object lives. The helpers turn a fixed path into its place in that tree through
 * At, then work on the real file system. The root is one setting for the whole process, so objects
 * whose lives overlap would replace each other's.
 */
#include "TestRoot.h"

#include <device/Path.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testkit {

namespace fs = std::filesystem;

TestRoot::TestRoot() {
  std::string tmpl = (fs::temp_directory_path() / "qn-root-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs the string's own writable buffer; tmpl then
  // holds the real name.
  if (!mkdtemp(&tmpl[0])) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
  device::SetRoot(dir_.c_str());
}

TestRoot::~TestRoot() {
  device::SetRoot(nullptr);
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string TestRoot::At(const std::string& fixedPath) const {
  // With dir_ "/tmp/q", both "/sys/x" and "sys/x" give "/tmp/q/sys/x".
  return fixedPath.empty() || fixedPath[0] != '/' ? dir_ + "/" + fixedPath : dir_ + fixedPath;
}

void TestRoot::MakeDir(const std::string& fixedPath) const { fs::create_directories(At(fixedPath)); }

void TestRoot::MakeNode(const std::string& fixedPath, const std::string& content) const {
  std::string path = At(fixedPath);
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

void TestRoot::Symlink(const std::string& fixedPath, const std::string& target) const {
  std::string path = At(fixedPath);
  fs::create_directories(fs::path(path).parent_path());
  std::error_code ec;
  // create_symlink fails when the name is taken, so an earlier link or file goes first.
  fs::remove(path, ec);
  fs::create_symlink(target, path);
}

bool TestRoot::Exists(const std::string& fixedPath) const {
  std::error_code ec;
  // Looks at the link itself, so a symlink whose target is missing still counts.
  return fs::exists(fs::symlink_status(At(fixedPath), ec));
}

std::string TestRoot::Read(const std::string& fixedPath) const {
  std::ifstream in(At(fixedPath), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string TestRoot::Take(const std::string& fixedPath) const {
  std::string content = Read(fixedPath);
  if (Exists(fixedPath)) truncate(At(fixedPath).c_str(), 0);
  return content;
}

}  // namespace testkit
