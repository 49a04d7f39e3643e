// The installer's platform on real Windows.
#pragma once

#include "Platform.h"

namespace penwick {

// Holds newdev.dll from LoadNewdev until FreeNewdev or destruction. InstallDriverPackage works
// only after both LoadNewdev and FindDiInstallDriver have succeeded.
class WindowsPlatform : public Platform {
 public:
  WindowsPlatform() = default;
  ~WindowsPlatform() override;
  // A copy would free the same library handle a second time.
  WindowsPlatform(const WindowsPlatform&) = delete;
  WindowsPlatform& operator=(const WindowsPlatform&) = delete;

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
  // Null while not loaded. The void pointer keeps windows.h out of this header.
  void* newdev_ = nullptr;         // HMODULE
  // Valid only while newdev_ is loaded.
  void* diInstallDriver_ = nullptr;  // DiInstallDriverW
};

}  // namespace penwick
