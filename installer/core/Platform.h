// The Windows calls the installer needs, behind one small interface, so that
// the whole run can be driven on a fake natively and on the real system in
// the Windows builds. Results follow the Windows calls they stand for.
#pragma once

#include "InfStrings.h"

#include <cstdint>
#include <memory>

namespace penwick {

// Buffer size of module paths and search patterns, terminator included.
constexpr size_t kMaxPath = 260;

// Windows error codes the installer tells apart.
constexpr uint32_t kErrorSuccess = 0;
constexpr uint32_t kErrorFileExists = 80;           // ERROR_FILE_EXISTS
constexpr uint32_t kErrorGenFailure = 31;           // ERROR_GEN_FAILURE
constexpr uint32_t kErrorNoSuchDevinst = 0xE000020Bu;  // ERROR_NO_SUCH_DEVINST
constexpr uint32_t kErrorNoMoreItems = 259;            // ERROR_NO_MORE_ITEMS

struct FolderEntry {
  CString name;
  bool isFolder = false;
};

// An open file, read from its start.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes; returns the count (0 at the end) or -1 on a
  // read error.
  virtual int64_t Read(unsigned char* buffer, size_t size) = 0;
  // Back to the first byte; false on failure.
  virtual bool Rewind() = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Path of the program file into `path`; returns the characters stored, as
  // the system call does: 0 on failure, kMaxPath when the path was cut.
  virtual uint32_t ModulePath(CString& path) = 0;

  // Lists the folder that `pattern` (folder path followed by "*.*") names,
  // in the system's order. False when the listing cannot be started.
  virtual bool ListFolder(const CString& pattern, std::vector<FolderEntry>& entries) = 0;

  // Opens a file for reading only, sharing allowed to all; null on failure.
  virtual std::unique_ptr<ByteSource> OpenForReading(const CString& path) = 0;

  // Copies a file, replacing an existing destination.
  virtual bool CopyFileOver(const CString& from, const CString& to) = 0;

  // Major version of the running Windows (0 when it cannot be told).
  virtual uint32_t WindowsMajorVersion() = 0;

  // Installation calls; each returns kErrorSuccess or the system's error.
  // Copies the INF into the system's INF store, never over a present copy.
  virtual uint32_t CopyOemInf(const CString& infPath) = 0;
  // Updates the present devices with this hardware id, without forcing.
  virtual uint32_t UpdateDeviceDriver(const CString& hardwareId, const CString& infPath) = 0;

  // newdev.dll by name, and its DiInstallDriverW looked up at run time.
  virtual bool LoadNewdev() = 0;
  virtual bool FindDiInstallDriver() = 0;
  virtual void FreeNewdev() = 0;
  // Installs a package (forced INF); only after FindDiInstallDriver.
  virtual uint32_t InstallDriverPackage(const CString& infPath) = 0;
};

}  // namespace penwick
