/*
 * A device tree held in memory, against which the port numbering can run without hardware. Tests
 * add hubs first and then phones, since a phone is entered in its hub's port list; the device
 * calls then answer from these records. Sets and hub handles are numbers from one shared counter,
 * looked up in sets_ and hubs_, while openSets and openHandles count those not yet closed.
 * Switches such as driverKeyReadFails and failingIoctl force single calls to fail, with the error
 * code left in lastError_.
 */
#include "FakeDeviceTree.h"

#include <cstring>

namespace station::test {
namespace {

// Comparing raw bytes works because the fields, 4 + 2 + 2 + 8 = 16 bytes, leave no padding between
// them.
bool SameGuid(const DeviceGuid& a, const DeviceGuid& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Has to give the same result as MatchKey in HubPorts.cpp, because OpenHub compares paths built
// with it to those from MakeHubPath.
std::string PathKey(const std::string& id) {
  std::string key(id);
  for (char& c : key) {
    if (c == '\\') c = '#';
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

void PutU32(BYTE* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
uint32_t GetU32(const BYTE* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

constexpr char kHubClassText[] = "{F18A0E88-C30C-11D0-8815-00A0C906BED8}";

}  // namespace

// order_ records the order of adding, which is the order of enumeration and so decides the hubs'
// bases in the numbering.
DWORD FakeDeviceTree::Add(FakeDevice device) {
  device.devInst = nextInst_++;
  order_.push_back(device.devInst);
  // Saved first, because `device` is moved from on the next line.
  const DWORD inst = device.devInst;
  devices_[inst] = std::move(device);
  return inst;
}

// A negative `ports` makes a hub whose node information cannot be read; 0 makes one that answers
// but has no ports.
DWORD FakeDeviceTree::AddHub(const std::string& id, const std::string& description, int ports, DWORD parent) {
  FakeDevice d;
  d.instanceId = id;
  d.description = description;
  d.inUsbClass = true;
  d.parent = parent;
  d.portCount = ports;
  if (ports > 0) d.ports.resize(static_cast<size_t>(ports), FakePort{false, false, ""});
  return Add(d);
}

// The driver key is stored twice, as the phone's registry property and at the hub's port.
// FindHubPort finds the phone by comparing the two.
DWORD FakeDeviceTree::AddPhone(const std::string& id, DWORD hub, int port, const std::string& driverKey) {
  FakeDevice d;
  d.instanceId = id;
  d.description = "Android Bootloader Interface";
  d.driverKey = driverKey;
  d.isAndroid = true;
  d.parent = hub;
  FakeDevice& h = devices_.at(hub);
  // Ports count from 1, the list from 0. An unknown hub or a port the hub lacks throws here, so a
  // wrong test setup shows at once.
  h.ports.at(static_cast<size_t>(port - 1)) = FakePort{true, false, driverKey};
  return Add(d);
}

std::string FakeDeviceTree::InterfaceName(const std::string& instanceId) {
  return "\\\\?\\" + PathKey(instanceId) + "#{f72fe0d4-cbcb-407d-8814-9ed673d0dd6b}";
}

DevInfoSet FakeDeviceTree::GetClassDevs(const DeviceGuid& cls, DWORD flags) {
  std::vector<DWORD> members;
  // The flags must match exactly, so a query with missing or extra flags gets no set.
  const bool usb = SameGuid(cls, kGuidDevclassUsb) && flags == kDigcfPresent;
  const bool android = SameGuid(cls, kGuidAndroidUsbClass) && flags == (kDigcfPresent | kDigcfDeviceInterface);
  if (!usb && !android) return kInvalidDevInfoSet;
  for (DWORD inst : order_) {
    const FakeDevice& d = devices_.at(inst);
    if ((usb && d.inUsbClass) || (android && d.isAndroid)) members.push_back(inst);
  }
  const uintptr_t h = nextHandle_++;
  // The members are fixed now; devices added later do not appear in this set.
  sets_[h] = members;
  ++openSets;
  return reinterpret_cast<DevInfoSet>(h);
}

bool FakeDeviceTree::EnumDeviceInfo(DevInfoSet set, DWORD index, DevInfoElement* element) {
  const auto& members = sets_.at(reinterpret_cast<uintptr_t>(set));
  if (index >= members.size()) {
    lastError_ = 259;  // ERROR_NO_MORE_ITEMS
    return false;
  }
  element->devInst = members[index];
  element->reserved = index;
  return true;
}

void FakeDeviceTree::DestroyDeviceInfoList(DevInfoSet set) {
  sets_.erase(reinterpret_cast<uintptr_t>(set));
  // Goes down even for an unknown set, so destroying one twice shows as a wrong count.
  --openSets;
}

// Follows the Windows pattern of asking for the size and then reading. The size counts the NUL, so
// "abcde" needs 6, and it is reported even when the copy fails.
bool FakeDeviceTree::CopyOut(const std::string& value, BYTE* buffer, DWORD size, DWORD* required) {
  const DWORD need = static_cast<DWORD>(value.size() + 1);
  if (required) *required = need;
  if (!buffer || size < need) {
    lastError_ = kErrorInsufficientBuffer;
    return false;
  }
  std::memcpy(buffer, value.c_str(), need);
  return true;
}

bool FakeDeviceTree::GetDeviceRegistryProperty(DevInfoSet, const DevInfoElement& element, DWORD property,
                                               BYTE* buffer, DWORD size, DWORD* required) {
  const FakeDevice& d = devices_.at(element.devInst);
  if (property == kSpdrpDeviceDesc) return CopyOut(d.description, buffer, size, required);
  if (property == kSpdrpDriver) {
    if (d.driverKey.empty()) {
      lastError_ = 13;  // ERROR_INVALID_DATA: no such value
      return false;
    }
    // Only the read with a buffer fails; the size query before it still works, which takes
    // FindHubPort as far as its second call.
    if (buffer && driverKeyReadFails) {
      lastError_ = 5;  // ERROR_ACCESS_DENIED
      return false;
    }
    return CopyOut(d.driverKey, buffer, size, required);
  }
  lastError_ = 13;
  return false;
}

bool FakeDeviceTree::GetDeviceInstanceId(DevInfoSet, const DevInfoElement& element, char* buffer, DWORD size,
                                         DWORD* required) {
  return CopyOut(devices_.at(element.devInst).instanceId, reinterpret_cast<BYTE*>(buffer), size, required);
}

DWORD FakeDeviceTree::GetParent(DWORD* parent, DWORD devInst) {
  // The forced result comes before any lookup and leaves `parent` unwritten.
  if (parentResult != 0) return parentResult;
  const FakeDevice& d = devices_.at(devInst);
  if (d.parent == 0) return 0x0D;
  *parent = d.parent;
  return 0;
}

// The length leaves out the NUL, as the configuration manager's does, while GetDeviceId asks for
// room for it.
DWORD FakeDeviceTree::GetDeviceIdSize(ULONG* length, DWORD devInst) {
  *length = static_cast<ULONG>(devices_.at(devInst).instanceId.size());
  return 0;
}

DWORD FakeDeviceTree::GetDeviceId(DWORD devInst, char* buffer, ULONG length) {
  const std::string& id = devices_.at(devInst).instanceId;
  if (length < id.size() + 1) return 0x1A;  // CR_BUFFER_SMALL
  std::memcpy(buffer, id.c_str(), id.size() + 1);
  return 0;
}

// Covers the three outcomes MakeHubPath tells apart: a failure code, success without text, and
// success with the hub class's text.
int32_t FakeDeviceTree::StringFromClsid(const DeviceGuid& guid, std::string* text) {
  text->clear();
  if (clsidResult < 0) return clsidResult;
  if (clsidGivesText && SameGuid(guid, kGuidDevinterfaceUsbHub)) *text = kHubClassText;
  return clsidResult;
}

HubHandle FakeDeviceTree::OpenHub(const char* path) {
  // Recorded before the lookup, so paths that fail to open are listed too.
  openedPaths.push_back(path);
  for (const auto& [inst, d] : devices_) {
    if (d.inUsbClass && "\\\\?\\" + PathKey(d.instanceId) + "#" + PathKey(kHubClassText) == path) {
      // Leaves the loop for the same failure return as a path that matches no hub.
      if (d.openFails) break;
      const uintptr_t h = nextHandle_++;
      hubs_[h] = inst;
      ++openHandles;
      return reinterpret_cast<HubHandle>(h);
    }
  }
  lastError_ = openError;
  return kInvalidHubHandle;
}

void FakeDeviceTree::CloseHub(HubHandle hub) {
  hubs_.erase(reinterpret_cast<uintptr_t>(hub));
  --openHandles;
}

bool FakeDeviceTree::HubIoControl(HubHandle hub, DWORD code, void* buffer, DWORD size) {
  const FakeDevice& d = devices_.at(hubs_.at(reinterpret_cast<uintptr_t>(hub)));
  BYTE* b = static_cast<BYTE*>(buffer);
  if (code == failingIoctl || (code == kIoctlUsbGetNodeInformation && d.portCount < 0)) {
    lastError_ = ioctlError;
    return false;
  }
  if (code == kIoctlUsbGetNodeInformation) {
    if (size != kNodeInformationSize) return false;
    std::memset(b, 0, size);
    b[4] = 9;     // bDescriptorLength
    b[5] = 0x29;  // hub descriptor
    b[kNodeInfoNumberOfPorts] = static_cast<BYTE>(d.portCount);
    return true;
  }
  // Both connection records begin with the port index, so one check serves both codes. Ports run
  // from 1 to the size of the hub's list.
  const uint32_t index = GetU32(b);
  if (index < 1 || index > d.ports.size()) {
    lastError_ = 87;  // ERROR_INVALID_PARAMETER
    return false;
  }
  const FakePort& port = d.ports[index - 1];
  if (code == kIoctlUsbGetNodeConnectionInformation) {
    if (size != kNodeConnectionInformationSize) return false;
    b[kConnInfoDeviceIsHub] = port.isHub ? 1 : 0;
    PutU32(b + kConnInfoConnectionStatus, port.connected ? 1 : 0);
    return true;
  }
  if (code == kIoctlUsbGetNodeConnectionDriverkeyName) {
    // The 8 bytes before the name plus two for each character and the NUL: a key of 5 characters
    // gives 8 + 2 * 6 = 20.
    const DWORD actual = static_cast<DWORD>(kDriverKeyName + 2 * (port.driverKey.size() + 1));
    PutU32(b + kDriverKeyActualLength, actual);
    // A call with the bare 10-byte record succeeds with just the length filled in; any other size
    // that is too small fails.
    if (size < actual) return size == kDriverKeyNameRecordSize;  // the length probe
    // Runs one step past the key to write its NUL, and stores each character as a 16-bit unit with
    // the low byte first.
    for (size_t i = 0; i <= port.driverKey.size(); ++i) {
      const unsigned char c = i < port.driverKey.size() ? static_cast<unsigned char>(port.driverKey[i]) : 0;
      b[kDriverKeyName + 2 * i] = c;
      b[kDriverKeyName + 2 * i + 1] = 0;
    }
    return true;
  }
  lastError_ = 1;  // ERROR_INVALID_FUNCTION
  return false;
}

// Undoes the widening done in HubIoControl by keeping the low byte of each unit, so driver keys
// compare equal again.
std::string FakeDeviceTree::WideToAnsi(const char16_t* text, size_t maxUnits) {
  std::string out;
  for (size_t i = 0; i < maxUnits && text[i]; ++i) out += static_cast<char>(text[i] & 0xFF);
  return out;
}

}  // namespace station::test
