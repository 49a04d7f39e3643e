// The firmware package appended to the station's program file:
// program file = executable image, body (CStaticDdm records), trailer
// (u32 body length L, u32 CRC of the body from kPackageCrcStart).
#pragma once

#include <cstddef>
#include <cstdint>

namespace station {

constexpr const char* kImageName = "zip.img";
constexpr const char* kLibraryName = "AdbWinApi.dll";
constexpr const char* kDeviceListName = "DeviceList.dat";

// What the station keeps of its package; filled once at start-up. The
// entry pointers point into fileBuffer, which the caller releases with
// free() when done.
struct PackageContents {
  const unsigned char* imageData;
  uint32_t imageSize;
  const unsigned char* libraryData;
  uint32_t librarySize;
  const unsigned char* deviceListData;
  uint32_t deviceListSize;
  unsigned char* fileBuffer;
  uint64_t imageTotal;
};

// The file's bytes and one NUL behind them in a malloc() buffer, or null
// (with "open %s failed!\n" or "read %s failed!\n" on standard output).
// An empty file counts as a failed read.
unsigned char* ReadWholeFile(const char* path, size_t* lengthOut);

// ReadWholeFile of a package file, with the CRC (from kPackageCrcStart) of
// the body its trailer names computed while the file is read, `blockSize`
// bytes at a time. bodyChecked is false when the file is shorter than the
// trailer or the trailer's body length exceeds what precedes it; buffer is
// null when the read failed (and said so, as ReadWholeFile does).
struct PackageFileRead {
  unsigned char* buffer;
  size_t length;
  bool bodyChecked;
  uint32_t bodyCrc;
};
constexpr size_t kPackageReadBlock = 2u << 20;
PackageFileRead ReadPackageFile(const char* path, size_t blockSize = kPackageReadBlock);

// Null on success, else the text to show: "Open image failed" or
// "This file has been destroyed!". On failure `contents` is all zero.
const char* OpenPackage(const char* path, PackageContents* contents);

}  // namespace station
