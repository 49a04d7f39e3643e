/*
 * Works out a number for each open phone interface from the hub and port it hangs on.
 * EnumGenericHubs fills the shared table g_hubs and has to run before AssignPortNumbers, because
 * HubPortBase adds up the port counts found there. AssignPortNumbers pairs present devices with
 * slots by name; FindHubPort then goes to the device's parent hub and asks port after port for its
 * driver key until one equals the device's own. Device sets and hub handles are closed by the
 * function that opened them.
 */
#include "HubPorts.h"

#include "Diagnostics.h"

#include <cstring>
#include <new>

namespace station {
namespace {

// Filled from the front without gaps, so the first zero portCount ends the list. A full table has
// no such end mark, and readers must also stop at kMaxHubs.
HubEntry g_hubs[kMaxHubs];

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The id lower-cased with every backslash as '#'.
std::string MatchKey(const char* id) {
  // For example "USB\VID_1&PID_2\AB" becomes "usb#vid_1&pid_2#ab", the form ids take inside device
  // paths and interface names.
  std::string key(id);
  for (char& c : key) c = c == '\\' ? '#' : LowerAscii(c);
  return key;
}

bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (LowerAscii(*a) != LowerAscii(*b)) return false;
  }
  // True only when both texts ended together: "ab" against "abc" stops with NUL against 'c' and is
  // no match.
  return *a == *b;
}

// Put together byte by byte because record fields can lie at odd offsets, such as the connection
// status at 31; the lowest byte comes first.
uint32_t GetU32(const BYTE* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void PutU32(BYTE* p, uint32_t v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}

bool IsValidSet(DevInfoSet set) { return set != nullptr && set != kInvalidDevInfoSet; }

// Instance id of an element: size query (success or "buffer too small"
// goes on), then the read into a cleared buffer.
bool ReadInstanceId(DeviceTree& tree, DevInfoSet set, const DevInfoElement& element, char (&id)[kHubIdSize]) {
  DWORD required = 0;
  if (!tree.GetDeviceInstanceId(set, element, nullptr, 0, &required) &&
      tree.LastError() != kErrorInsufficientBuffer) {
    return false;
  }
  // The whole array is cleared, not just its start, because EnumGenericHubs copies all of it into
  // the table. An id too long for the array makes the read fail, and the callers then skip that
  // device.
  std::memset(id, 0, sizeof id);
  return tree.GetDeviceInstanceId(set, element, id, sizeof id, nullptr);
}

// Port count from the hub's node information; 0 when it cannot be read.
int ReadPortCount(DeviceTree& tree, HubHandle hub) {
  BYTE info[kNodeInformationSize] = {};
  if (!tree.HubIoControl(hub, kIoctlUsbGetNodeInformation, info, sizeof info)) return 0;
  return info[kNodeInfoNumberOfPorts];
}

}  // namespace

const HubEntry* HubTable() { return g_hubs; }

DWORD MakeHubPath(const char* instanceId, std::string* path) {
  // Also turns away an empty id, since it holds no backslash.
  if (!instanceId || !std::strchr(instanceId, '\\')) return kErrorBadPathname;
  std::string guidText;
  const int32_t hr = ActiveDeviceTree().StringFromClsid(kGuidDevinterfaceUsbHub, &guidText);
  // For example 0x8007000E gives 0x000E, which is 14, the same value as kErrorOutOfMemory.
  if (hr < 0) return static_cast<DWORD>(hr) & 0xFFFFu;
  if (guidText.empty()) return kErrorOutOfMemory;
  *path = "\\\\?\\" + MatchKey(instanceId) + "#" + MatchKey(guidText.c_str());
  return 0;
}

// A bad id, a failed open, a failed query and a hub without ports all give 0, so EnumGenericHubs
// needs one test to drop them.
int GetHubPortCount(const char* instanceId) {
  DeviceTree& tree = ActiveDeviceTree();
  std::string path;
  if (MakeHubPath(instanceId, &path) != 0) return 0;
  HubHandle hub = tree.OpenHub(path.c_str());
  if (hub == kInvalidHubHandle) return 0;
  const int ports = ReadPortCount(tree, hub);
  tree.CloseHub(hub);
  return ports;
}

int EnumGenericHubs() {
  DeviceTree& tree = ActiveDeviceTree();
  // Cleared before the query, so a failed query leaves an empty table and not the old one.
  std::memset(g_hubs, 0, sizeof g_hubs);
  DevInfoSet set = tree.GetClassDevs(kGuidDevclassUsb, kDigcfPresent);
  if (!IsValidSet(set)) return 0;

  static const char kGeneric[16] = "Generic USB Hub";
  int count = 0;
  DevInfoElement element{};
  // `index` walks through all devices of the class, while `count` moves only for hubs that are
  // kept; the loop ends when either the set or the table is used up.
  for (DWORD index = 0; count < kMaxHubs && tree.EnumDeviceInfo(set, index, &element); ++index) {
    BYTE desc[kHubIdSize] = {};
    if (!tree.GetDeviceRegistryProperty(set, element, kSpdrpDeviceDesc, desc, sizeof desc, nullptr)) continue;
    if (std::memcmp(desc, kGeneric, sizeof kGeneric) != 0) continue;  // the text and its NUL, exactly
    char id[kHubIdSize];
    if (!ReadInstanceId(tree, set, element, id)) continue;

    HubEntry& entry = g_hubs[count];
    std::memcpy(entry.instanceId, id, sizeof entry.instanceId);
    const int ports = GetHubPortCount(entry.instanceId);
    if (ports == 0) {
      // `count` has not moved, so the next hub reuses this entry; wiping the id keeps the free
      // entry all zero if none follows.
      std::memset(entry.instanceId, 0, sizeof entry.instanceId);
      continue;
    }
    entry.portCount = ports;
    ++count;
  }
  tree.DestroyDeviceInfoList(set);
  return count;
}

// `parentInst` may already be written when a later step fails; `parentId` is written only on
// success.
DWORD GetParentDeviceId(DWORD devInst, DWORD* parentInst, std::string* parentId) {
  DeviceTree& tree = ActiveDeviceTree();
  DWORD cr = tree.GetParent(parentInst, devInst);
  if (cr != kCrSuccess) return cr;
  ULONG length = 0;
  cr = tree.GetDeviceIdSize(&length, *parentInst);
  if (cr != kCrSuccess) return cr;
  // The reported length leaves out the NUL, hence one more byte here and in the read; the resize
  // below cuts the text at its first NUL.
  std::string id(static_cast<size_t>(length) + 1, '\0');
  cr = tree.GetDeviceId(*parentInst, &id[0], length + 1);
  if (cr != kCrSuccess) return cr;
  id.resize(std::strlen(id.c_str()));
  *parentId = id;
  return kCrSuccess;
}

// With listed hubs of 4 and 7 ports, the first has base 16 and the second 16 + 4 = 20, so port 3
// of the second is number 23. An unlisted parent gives 0, whether the search ends at a free entry
// or at the end of a full table.
int HubPortBase(const char* parentId) {
  int passed = 0;
  for (const HubEntry& entry : g_hubs) {
    if (entry.portCount == 0) return 0;
    // The whole id, ignoring case: a parent whose id is a prefix of a
    // listed hub's is not that hub.
    if (EqualNoCase(entry.instanceId, parentId)) return 16 + passed;
    passed += entry.portCount;
  }
  return 0;
}

DWORD FindHubPort(DevInfoSet set, const DevInfoElement& element, const char* instanceId, int* portNumber) {
  (void)instanceId;  // the device is found by its driver key
  DeviceTree& tree = ActiveDeviceTree();

  DWORD parentInst = 0;
  std::string parentId;
  DWORD result = GetParentDeviceId(element.devInst, &parentInst, &parentId);
  if (result != kCrSuccess) return result;
  const int base = HubPortBase(parentId.c_str());

  std::string driverKey;
  DWORD required = 0;
  // This call only asks for the size. The buffer gets one byte more than that, so the text ends in
  // a NUL even if the stored value has none.
  if (tree.GetDeviceRegistryProperty(set, element, kSpdrpDriver, nullptr, 0, &required) ||
      tree.LastError() == kErrorInsufficientBuffer) {
    std::string buffer(static_cast<size_t>(required) + 1, '\0');
    if (!tree.GetDeviceRegistryProperty(set, element, kSpdrpDriver, reinterpret_cast<BYTE*>(&buffer[0]), required,
                                        nullptr)) {
      return tree.LastError();
    }
    driverKey = buffer.c_str();
  }

  std::string path;
  result = MakeHubPath(parentId.c_str(), &path);
  if (result != 0) return result;
  HubHandle hub = tree.OpenHub(path.c_str());
  if (hub == kInvalidHubHandle) return tree.LastError();

  // Stays in force when every port has been tried without a match, so `found` is still 0 only on
  // paths that return an error.
  result = kErrorFunctionFailed;
  int found = 0;
  BYTE info[kNodeInformationSize] = {};
  if (!tree.HubIoControl(hub, kIoctlUsbGetNodeInformation, info, sizeof info)) {
    // Fetched before CloseHub, which could replace the thread's last error.
    result = tree.LastError();
  } else {
    const int ports = info[kNodeInfoNumberOfPorts];
    for (int p = 1; p <= ports; ++p) {
      BYTE conn[kNodeConnectionInformationSize] = {};
      PutU32(conn + kConnInfoConnectionIndex, static_cast<uint32_t>(p));
      if (!tree.HubIoControl(hub, kIoctlUsbGetNodeConnectionInformation, conn, sizeof conn)) {
        result = tree.LastError();
        break;
      }
      // Empty ports and ports that lead to a further hub cannot be the phone, so they are not
      // asked for a driver key.
      if (GetU32(conn + kConnInfoConnectionStatus) != 1 || conn[kConnInfoDeviceIsHub] != 0) continue;

      // The fixed-size record has no room for a whole key; this first call is made for the length.
      // A key of 5 characters needs 8 + 2 * 6 = 20 bytes.
      BYTE probe[kDriverKeyNameRecordSize] = {};
      PutU32(probe + kDriverKeyConnectionIndex, static_cast<uint32_t>(p));
      if (!tree.HubIoControl(hub, kIoctlUsbGetNodeConnectionDriverkeyName, probe, sizeof probe)) {
        result = tree.LastError();
        break;
      }
      const DWORD actual = GetU32(probe + kDriverKeyActualLength);
      // Never smaller than the record itself, and one NUL beyond it.
      const size_t size = actual < kDriverKeyNameRecordSize ? kDriverKeyNameRecordSize : actual;
      BYTE* name = new (std::nothrow) BYTE[size + 2];
      if (!name) {
        result = kErrorNotEnoughMemory;
        break;
      }
      std::memset(name, 0, size + 2);
      PutU32(name + kDriverKeyConnectionIndex, static_cast<uint32_t>(p));
      if (!tree.HubIoControl(hub, kIoctlUsbGetNodeConnectionDriverkeyName, name, static_cast<DWORD>(size))) {
        result = tree.LastError();
        delete[] name;
        break;
      }
      // For a size of 20 this is (20 + 2 - 8) / 2 = 7 units: 5 characters, their NUL and the spare
      // zero. The 14 bytes copied end exactly at the end of the 22-byte buffer.
      std::u16string units((size + 2 - kDriverKeyName) / 2, u'\0');
      std::memcpy(&units[0], name + kDriverKeyName, units.size() * 2);
      delete[] name;
      const std::string ansi = tree.WideToAnsi(units.c_str(), units.size());
      if (ansi == driverKey) {
        found = p;
        DebugOutF("\nnew port is %d", p);
        result = 0;
        break;
      }
    }
  }
  // Every path after the open ends here, so the hub is closed on success and on failure alike.
  tree.CloseHub(hub);
  if (result != 0) return result;
  *portNumber = found + base;
  return 0;
}

void AssignPortNumbers(HubSlotView* slots, int slotCount) {
  DeviceTree& tree = ActiveDeviceTree();
  DevInfoSet set = tree.GetClassDevs(kGuidAndroidUsbClass, kDigcfPresent | kDigcfDeviceInterface);
  if (!IsValidSet(set)) return;

  DevInfoElement element{};
  for (DWORD index = 0; static_cast<int>(index) < slotCount && tree.EnumDeviceInfo(set, index, &element); ++index) {
    char id[kHubIdSize];
    if (!ReadInstanceId(tree, set, element, id)) continue;
    // The key must end where the interface name's next part begins, so
    // that a device whose id is a prefix of another's takes only its own.
    const std::string key = MatchKey(id) + "#";
    for (int s = 0; s < slotCount; ++s) {
      HubSlotView& slot = slots[s];
      // Slots that already have a number are passed over, so a repeated call leaves them as they
      // are and handles only new ones.
      if (!slot.inUse || !slot.name || !slot.portNumber || *slot.portNumber != 0) continue;
      // The key is lower case and the search minds case, so the slot's name has to be lower case
      // too.
      if (!std::strstr(slot.name, key.c_str())) continue;
      // On failure the slot keeps 0 and can be tried again by a later call. On success the device
      // is done, so it numbers at most one slot per call.
      if (FindHubPort(set, element, id, slot.portNumber) == 0) {
        DebugOutF("\nNew open USB port is %d, interface name is %s, new handle is %d==============", *slot.portNumber,
                  slot.name, static_cast<int>(slot.interfaceHandle));
        break;
      }
    }
  }
  tree.DestroyDeviceInfoList(set);
}

}  // namespace station
