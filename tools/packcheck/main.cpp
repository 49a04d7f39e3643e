// packcheck.exe: a Windows program that reads the package appended to its
// own file the way the station does at start-up, and prints what it found.
// For the demo until the station window exists; packbuild packs a copy.
#include "AdbWinApiFile.h"
#include "DeviceList.h"
#include "Package.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main() {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  station::PackageContents c{};
  if (const char* text = station::OpenPackage(self, &c)) {
    std::printf("%s\n", text);
    return 1;
  }
  std::printf("package of %s\n  image %u bytes, library %u bytes, device list %u bytes\n", self, c.imageSize,
              c.librarySize, c.deviceListSize);
  if (!c.deviceListData || !station::ParseDeviceList(c.deviceListData, c.deviceListSize)) {
    std::printf("Init device list failed!\n");
    return 1;
  }
  std::printf("  device list: vendor %04x, product %04x\n", station::DeviceListVid(), station::DeviceListPid());
  if (station::ExtractAdbWinApi(c.libraryData, c.librarySize) != 0) {
    std::printf("AdbWinApi.dll not find\n");
    return 1;
  }
  std::printf("  library written to %s\n", station::AdbWinApiPath());
  station::DeleteAdbWinApi();
  std::free(c.fileBuffer);
  return 0;
}
