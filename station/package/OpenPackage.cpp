#include "Package.h"

#include "Crc32.h"
#include "StaticDdm.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace station {

namespace {
constexpr const char* kOpenFailed = "Open image failed";
constexpr const char* kDestroyed = "This file has been destroyed!";

uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

const char* Fail(unsigned char* buffer, const char* text) {
  std::free(buffer);
  return text;
}
}  // namespace

const char* OpenPackage(const char* path, PackageContents* contents) {
  PackageContents out{};
  if (contents) *contents = out;
  const PackageFileRead read = ReadPackageFile(path);
  unsigned char* buffer = read.buffer;
  const size_t length = read.length;
  if (!buffer || length == 0) return Fail(buffer, kOpenFailed);
  if (length < 8) return Fail(buffer, kDestroyed);

  const unsigned char* trailer = buffer + length - 8;
  const uint32_t bodyLength = Le32(trailer);
  const uint32_t storedCrc = Le32(trailer + 4);
  if (static_cast<uint64_t>(length) - 8 < bodyLength) return Fail(buffer, kDestroyed);
  const unsigned char* body = trailer - bodyLength;
  if (!read.bodyChecked || read.bodyCrc != storedCrc) return Fail(buffer, kDestroyed);

  auto* list = new (std::nothrow) CStaticDdm;
  if (!list) return Fail(buffer, kDestroyed);
  if (list->Load(body, bodyLength) == 0) {
    delete list;
    return Fail(buffer, kDestroyed);
  }
  out.imageData = list->GetData(&out.imageSize, NameKey(kImageName));
  out.libraryData = list->GetData(&out.librarySize, NameKey(kLibraryName));
  out.deviceListData = list->GetData(&out.deviceListSize, NameKey(kDeviceListName));
  out.fileBuffer = buffer;
  out.imageTotal = out.imageSize;
  delete list;
  if (contents) {
    *contents = out;
  } else {
    std::free(buffer);
  }
  return nullptr;
}

}  // namespace station
