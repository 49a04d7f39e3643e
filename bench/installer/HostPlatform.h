// The installer's file calls on the Linux host, for the benchmark: wide
// backslash paths map to host paths ('\' becomes '/'). The installation
// calls are not used here and do nothing.
#pragma once

#include "Platform.h"

namespace penwick::bench {

class HostPlatform : public Platform {
 public:
  static std::string HostPath(const CString& path);

  uint32_t ModulePath(CString& path) override;
  bool ListFolder(const CString& pattern, std::vector<FolderEntry>& entries) override;
  std::unique_ptr<ByteSource> OpenForReading(const CString& path) override;
  bool CopyFileOver(const CString& from, const CString& to) override;
  uint32_t WindowsMajorVersion() override { return 10; }
  uint32_t CopyOemInf(const CString&) override { return kErrorSuccess; }
  uint32_t UpdateDeviceDriver(const CString&, const CString&) override { return kErrorSuccess; }
  bool LoadNewdev() override { return true; }
  bool FindDiInstallDriver() override { return true; }
  void FreeNewdev() override {}
  uint32_t InstallDriverPackage(const CString&) override { return kErrorSuccess; }
};

}  // namespace penwick::bench
