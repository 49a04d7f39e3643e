/*
 * Decides which device tree the port numbering talks to. ActiveDeviceTree tries the installed tree
 * first, then the system's, and last a function-local tree whose lookups all fail, so callers get
 * a usable reference and need no null check. The choice is made afresh on every call, so
 * SetDeviceTree affects the next call, not a reference already taken.
 */
#include "DeviceTree.h"

namespace station {
namespace {

// The native builds' tree: no devices, every call fails.
class EmptyDeviceTree : public DeviceTree {
 public:
  DevInfoSet GetClassDevs(const DeviceGuid&, DWORD) override { return kInvalidDevInfoSet; }
  bool EnumDeviceInfo(DevInfoSet, DWORD, DevInfoElement*) override { return false; }
  void DestroyDeviceInfoList(DevInfoSet) override {}
  bool GetDeviceRegistryProperty(DevInfoSet, const DevInfoElement&, DWORD, BYTE*, DWORD, DWORD*) override {
    return false;
  }
  bool GetDeviceInstanceId(DevInfoSet, const DevInfoElement&, char*, DWORD, DWORD*) override { return false; }
  DWORD GetParent(DWORD*, DWORD) override { return 0x0D; }  // CR_NO_SUCH_DEVNODE
  DWORD GetDeviceIdSize(ULONG*, DWORD) override { return 0x0D; }
  DWORD GetDeviceId(DWORD, char*, ULONG) override { return 0x0D; }
  int32_t StringFromClsid(const DeviceGuid&, std::string*) override { return -1; }
  HubHandle OpenHub(const char*) override { return kInvalidHubHandle; }
  void CloseHub(HubHandle) override {}
  bool HubIoControl(HubHandle, DWORD, void*, DWORD) override { return false; }
  DWORD LastError() override { return 2; }  // ERROR_FILE_NOT_FOUND
  std::string WideToAnsi(const char16_t*, size_t) override { return std::string(); }
};

// Not owned: nothing here deletes it, so an installed tree must stay alive until another, or null,
// replaces it.
DeviceTree* g_installed = nullptr;

}  // namespace

#ifndef _WIN32
DeviceTree* SystemDeviceTree() { return nullptr; }
#endif

DeviceTree& ActiveDeviceTree() {
  if (g_installed) return *g_installed;
  if (DeviceTree* system = SystemDeviceTree()) return *system;
  static EmptyDeviceTree empty;
  return empty;
}

void SetDeviceTree(DeviceTree* tree) { g_installed = tree; }

}  // namespace station
