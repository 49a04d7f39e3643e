/*
 * Plays Windows in memory: a tree of nodes stands for the disk, and preset results stand for the
 * installation calls. Nodes are found by Key, a collapsed upper-case path, and each folder keeps
 * the keys of its children in the order they were added. Tests fill the tree and the presets
 * first, run the installer, then check the log, where most system calls leave a line in the order
 * they came.
 */
#include "FakePlatform.h"

#include <algorithm>

namespace penwick::test {
namespace {

// Serves a string in pieces of at most chunk_ bytes, which must be above 0, since a count of 0
// reads as the end of the file. With failReads_ set, Rewind still works, so the error first shows
// in Read.
class Memory : public ByteSource {
 public:
  Memory(std::string bytes, size_t chunk, bool failReads)
      : bytes_(std::move(bytes)), chunk_(chunk), failReads_(failReads) {}
  int64_t Read(unsigned char* buffer, size_t size) override {
    if (failReads_) return -1;
    // Ten bytes with a chunk of 7 come as 7, 3 and then 0, given a large enough buffer.
    const size_t n = std::min({size, chunk_, bytes_.size() - pos_});
    std::copy_n(bytes_.data() + pos_, n, buffer);
    pos_ += n;
    return static_cast<int64_t>(n);
  }
  bool Rewind() override {
    pos_ = 0;
    return true;
  }

 private:
  std::string bytes_;
  size_t chunk_;
  bool failReads_;
  size_t pos_ = 0;
};

std::string Parent(const std::string& key) {
  const size_t slash = key.find_last_of('\\');
  // A key without a backslash, such as C:, has no parent and gives an empty string.
  return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

// Repeated backslashes as one, none at the end.
std::string Collapse(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '\\' && !out.empty() && out.back() == '\\') continue;
    out.push_back(c);
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

}  // namespace

std::unique_ptr<ByteSource> MemorySource(std::string bytes, size_t chunk, bool failReads) {
  return std::make_unique<Memory>(std::move(bytes), chunk, failReads);
}

FakePlatform::FakePlatform() { AddFolder("C:\\Windows\\inf"); }

std::string FakePlatform::Key(const std::string& path) {
  // Upper case makes lookups ignore case, as Windows file names do; the name as written is kept in
  // the node.
  std::string key = Collapse(path);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

// Finds the node or creates it with all its missing parent folders. An existing node comes back
// unchanged, whatever isFolder says.
FakePlatform::Node& FakePlatform::Ensure(const std::string& path, bool isFolder) {
  const std::string clean = Collapse(path);
  const std::string key = Key(clean);
  auto it = nodes_.find(key);
  if (it != nodes_.end()) return it->second;
  const size_t slash = clean.find_last_of('\\');
  // The recursion makes the parent first: C:\A\b.inf creates C:, then C:\A, then the file. Each
  // new key is added to its parent once, because existing nodes have returned above.
  if (slash != std::string::npos) Ensure(clean.substr(0, slash), true).children.push_back(key);
  Node& node = nodes_[key];
  node.isFolder = isFolder;
  node.name = slash == std::string::npos ? clean : clean.substr(slash + 1);
  return node;
}

void FakePlatform::AddFile(const std::string& path, const std::string& content) {
  // On an existing file this replaces the content and leaves its flags and open limit as they
  // were.
  Ensure(path, false).content = content;
}
void FakePlatform::AddFolder(const std::string& path) { Ensure(path, true); }
void FakePlatform::AddUnopenable(const std::string& path) { Ensure(path, false).unopenable = true; }
void FakePlatform::AddUnreadable(const std::string& path) { Ensure(path, false).unreadable = true; }

void FakePlatform::Remove(const std::string& path) {
  const std::string key = Key(path);
  nodes_.erase(key);
  auto parent = nodes_.find(Parent(key));
  if (parent == nodes_.end()) return;
  auto& children = parent->second.children;
  // The parent's entry has to go as well: ListFolder looks up each child with at(), which throws
  // for a key without a node.
  children.erase(std::remove(children.begin(), children.end(), key), children.end());
}

void FakePlatform::LimitOpens(const std::string& path, int count) { Ensure(path, false).opensLeft = count; }

bool FakePlatform::HasFile(const std::string& path) const {
  auto it = nodes_.find(Key(path));
  // True also for a file marked unopenable or unreadable, since only presence is asked.
  return it != nodes_.end() && !it->second.isFolder;
}

std::string FakePlatform::FileContent(const std::string& path) const {
  auto it = nodes_.find(Key(path));
  return it == nodes_.end() ? std::string() : it->second.content;
}

uint32_t FakePlatform::ModulePath(CString& path) {
  if (moduleCallFails) {
    path.clear();
    return 0;
  }
  const CString full = Widen(modulePath);
  // A long path is cut to kMaxPath characters and returns kMaxPath, as the real call reports it.
  path = full.substr(0, std::min(full.size(), kMaxPath));
  return static_cast<uint32_t>(path.size());
}

bool FakePlatform::ListFolder(const CString& pattern, std::vector<FolderEntry>& entries) {
  const std::string p = Narrow(pattern);
  log.push_back("ListFolder " + p);
  if (p.size() < 3 || p.compare(p.size() - 3, 3, "*.*") != 0) return false;
  // C:\Windows\inf\*.* loses its last three characters, and Key drops the backslash left at the
  // end.
  auto it = nodes_.find(Key(p.substr(0, p.size() - 3)));
  if (it == nodes_.end() || !it->second.isFolder) return false;
  for (const std::string& child : it->second.children) {
    const Node& n = nodes_.at(child);
    entries.push_back(FolderEntry{Widen(n.name), n.isFolder});
  }
  return true;
}

std::unique_ptr<ByteSource> FakePlatform::OpenForReading(const CString& path) {
  const std::string p = Narrow(path);
  ++opens;
  if (logOpens) log.push_back("Open " + p);
  auto it = nodes_.find(Key(p));
  if (it == nodes_.end() || it->second.isFolder || it->second.unopenable) return nullptr;
  // At 0 the file no longer opens; a positive count goes down with each successful open, and a
  // negative one sets no limit. A count of 1 lets a first open succeed and a second fail.
  if (it->second.opensLeft == 0) return nullptr;
  if (it->second.opensLeft > 0) --it->second.opensLeft;
  // Small pieces, so that lines cross the reader's buffer edges.
  return MemorySource(it->second.content, 7 + it->second.content.size() % 5, it->second.unreadable);
}

bool FakePlatform::CopyFileOver(const CString& from, const CString& to) {
  const std::string f = Narrow(from);
  const std::string t = Narrow(to);
  log.push_back("CopyFile " + f + " -> " + t);
  auto it = nodes_.find(Key(f));
  if (it == nodes_.end() || it->second.isFolder || it->second.unopenable) return false;
  // The target folder must already exist, as for the real copy. Without this test AddFile would
  // create it, and the failure could not be tested.
  auto parent = nodes_.find(Key(Parent(Key(t))));
  if (parent == nodes_.end() || !parent->second.isFolder) return false;
  // Copied out first, so that AddFile does not work from a reference into the tree it changes.
  const std::string content = it->second.content;
  AddFile(t, content);
  return true;
}

uint32_t FakePlatform::WindowsMajorVersion() {
  log.push_back("GetVersion");
  return majorVersion;
}

uint32_t FakePlatform::CopyOemInf(const CString& infPath) {
  const std::string p = Narrow(infPath);
  // Presets are looked up by the exact path text, not by Key, so case and doubled backslashes must
  // be as the installer passes them.
  auto it = copyOemResult.find(p);
  const uint32_t r = it == copyOemResult.end() ? kErrorSuccess : it->second;
  // The error is logged in decimal: 0xE000020B would appear as 3758096907.
  log.push_back("SetupCopyOEMInf " + p + (r ? " failed " + std::to_string(r) : ""));
  return r;
}

uint32_t FakePlatform::UpdateDeviceDriver(const CString& hardwareId, const CString& infPath) {
  const std::string id = Narrow(hardwareId);
  // Looked up by hardware id alone, so a preset holds for whichever package is passed.
  auto it = updateResult.find(id);
  const uint32_t r = it == updateResult.end() ? kErrorSuccess : it->second;
  log.push_back("UpdateDriver " + id + " " + Narrow(infPath) + (r ? " failed " + std::to_string(r) : ""));
  return r;
}

bool FakePlatform::LoadNewdev() {
  log.push_back("LoadNewdev");
  newdevLoaded = newdevLoads;
  return newdevLoads;
}

bool FakePlatform::FindDiInstallDriver() {
  log.push_back("FindDiInstallDriver");
  // Needs a successful LoadNewdev with no FreeNewdev since, like the real lookup.
  return newdevLoaded && newdevHasDiInstallDriver;
}

void FakePlatform::FreeNewdev() {
  log.push_back("FreeNewdev");
  newdevLoaded = false;
}

uint32_t FakePlatform::InstallDriverPackage(const CString& infPath) {
  const std::string p = Narrow(infPath);
  auto it = installResult.find(p);
  // A path without a preset succeeds. The load state is not consulted here; the order of calls can
  // be checked in the log.
  const uint32_t r = it == installResult.end() ? kErrorSuccess : it->second;
  log.push_back("DiInstallDriver " + p + (r ? " failed " + std::to_string(r) : ""));
  return r;
}

}  // namespace penwick::test
