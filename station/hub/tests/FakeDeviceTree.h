// A device tree for the numbering tests: devices of the USB setup class
// (hubs and others), the phones' Android interfaces, parents, and the
// hubs' ports as their drivers report them. Calls can be made to fail.
#pragma once

#include "DeviceTree.h"

#include <map>
#include <string>
#include <vector>

namespace station::test {

struct FakePort {
  bool connected = true;
  bool isHub = false;
  std::string driverKey;  // of the device on the port
};

struct FakeDevice {
  DWORD devInst = 0;
  DWORD parent = 0;
  std::string instanceId;
  std::string description;  // SPDRP_DEVICEDESC
  std::string driverKey;    // SPDRP_DRIVER
  bool inUsbClass = false;  // listed by the USB setup class
  bool isAndroid = false;   // listed by the Android interface class
  // As a hub: its ports (1-based in the driver's view); -1 ports means
  // the node information cannot be read.
  int portCount = 0;
  std::vector<FakePort> ports;
  bool openFails = false;
};

class FakeDeviceTree : public DeviceTree {
 public:
  // Adds a device; returns its device instance.
  DWORD Add(FakeDevice device);
  // A hub device in the USB setup class with `ports` ports.
  DWORD AddHub(const std::string& id, const std::string& description, int ports, DWORD parent = 0);
  // A phone on port `port` of hub `hub` (and that port's record).
  DWORD AddPhone(const std::string& id, DWORD hub, int port, const std::string& driverKey);
  FakeDevice& Device(DWORD devInst) { return devices_.at(devInst); }
  // The interface name the USB library would give that phone.
  static std::string InterfaceName(const std::string& instanceId);

  // Failure switches.
  int32_t clsidResult = 0;
  bool clsidGivesText = true;
  DWORD parentResult = 0;
  bool driverKeyReadFails = false;
  DWORD failingIoctl = 0;  // a control code that fails with ioctlError
  DWORD ioctlError = 31;   // ERROR_GEN_FAILURE
  DWORD openError = 2;

  std::vector<std::string> openedPaths;
  int openHandles = 0;
  int openSets = 0;

  // DeviceTree
  DevInfoSet GetClassDevs(const DeviceGuid& cls, DWORD flags) override;
  bool EnumDeviceInfo(DevInfoSet set, DWORD index, DevInfoElement* element) override;
  void DestroyDeviceInfoList(DevInfoSet set) override;
  bool GetDeviceRegistryProperty(DevInfoSet set, const DevInfoElement& element, DWORD property, BYTE* buffer,
                                 DWORD size, DWORD* required) override;
  bool GetDeviceInstanceId(DevInfoSet set, const DevInfoElement& element, char* buffer, DWORD size,
                           DWORD* required) override;
  DWORD GetParent(DWORD* parent, DWORD devInst) override;
  DWORD GetDeviceIdSize(ULONG* length, DWORD devInst) override;
  DWORD GetDeviceId(DWORD devInst, char* buffer, ULONG length) override;
  int32_t StringFromClsid(const DeviceGuid& guid, std::string* text) override;
  HubHandle OpenHub(const char* path) override;
  void CloseHub(HubHandle hub) override;
  bool HubIoControl(HubHandle hub, DWORD code, void* buffer, DWORD size) override;
  DWORD LastError() override { return lastError_; }
  std::string WideToAnsi(const char16_t* text, size_t maxUnits) override;

 private:
  bool CopyOut(const std::string& value, BYTE* buffer, DWORD size, DWORD* required);

  std::map<DWORD, FakeDevice> devices_;
  std::vector<DWORD> order_;  // enumeration order
  std::map<uintptr_t, std::vector<DWORD>> sets_;
  std::map<uintptr_t, DWORD> hubs_;  // open handle -> hub device
  uintptr_t nextHandle_ = 0x100;
  DWORD nextInst_ = 1;
  DWORD lastError_ = 0;
};

}  // namespace station::test
