// An in-memory Windows for the installer's tests: folders and files under
// backslash paths (matched as Windows does: case aside, repeated
// backslashes as one), scripted results of the installation calls, and a
// log of the calls that change the system.
#pragma once

#include "Platform.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace penwick::test {

class FakePlatform : public Platform {
 public:
  FakePlatform();

  // Files and folders; parents are created as needed, listed in the order
  // they were added.
  void AddFile(const std::string& path, const std::string& content);
  void AddFolder(const std::string& path);
  // Listed, but opening it fails.
  void AddUnopenable(const std::string& path);
  // Opens, but reading fails.
  void AddUnreadable(const std::string& path);
  // Takes a file or an empty folder away.
  void Remove(const std::string& path);
  // Opens of `path` after the first `count` fail.
  void LimitOpens(const std::string& path, int count);
  bool HasFile(const std::string& path) const;
  std::string FileContent(const std::string& path) const;

  std::string modulePath = "C:\\Tools\\Penwick.exe";
  bool moduleCallFails = false;
  uint32_t majorVersion = 6;
  bool newdevLoads = true;
  bool newdevHasDiInstallDriver = true;
  // Result of the installation calls, by INF path (or hardware id); kErrorSuccess otherwise.
  std::map<std::string, uint32_t> copyOemResult;
  std::map<std::string, uint32_t> updateResult;
  std::map<std::string, uint32_t> installResult;
  bool logOpens = false;

  std::vector<std::string> log;
  int opens = 0;
  bool newdevLoaded = false;

  uint32_t ModulePath(CString& path) override;
  bool ListFolder(const CString& pattern, std::vector<FolderEntry>& entries) override;
  std::unique_ptr<ByteSource> OpenForReading(const CString& path) override;
  bool CopyFileOver(const CString& from, const CString& to) override;
  uint32_t WindowsMajorVersion() override;
  uint32_t CopyOemInf(const CString& infPath) override;
  uint32_t UpdateDeviceDriver(const CString& hardwareId, const CString& infPath) override;
  bool LoadNewdev() override;
  bool FindDiInstallDriver() override;
  void FreeNewdev() override;
  uint32_t InstallDriverPackage(const CString& infPath) override;

 private:
  struct Node {
    bool isFolder = false;
    std::string name;  // as added
    std::string content;
    bool unopenable = false;
    bool unreadable = false;
    int opensLeft = -1;  // -1: no limit
    std::vector<std::string> children;  // keys, in order added
  };
  static std::string Key(const std::string& path);
  Node& Ensure(const std::string& path, bool isFolder);
  std::map<std::string, Node> nodes_;
};

// Reads a whole byte buffer, in pieces of `chunk` bytes at most.
std::unique_ptr<ByteSource> MemorySource(std::string bytes, size_t chunk = 1 << 20, bool failReads = false);

}  // namespace penwick::test
