// Port numbering: which USB socket a phone is in. The hubs described as
// "Generic USB Hub" are listed once at start-up; a phone's number is its
// port on its parent hub plus a base: 16 plus the port counts of the hubs
// listed before its parent when the parent is listed, else 0.
#pragma once

#include "DeviceTree.h"

#include <string>

namespace station {

constexpr int kMaxHubs = 16;
constexpr size_t kHubIdSize = 1024;

struct HubEntry {
  char instanceId[kHubIdSize];  // as SetupDiGetDeviceInstanceIdA gives it
  int portCount;                // 0 marks the first free entry
};

// The hub table, filled by EnumGenericHubs, read-only afterwards.
const HubEntry* HubTable();

// What the numbering reads and writes of one port slot.
struct HubSlotView {
  bool inUse;                 // the slot holds an open interface
  const char* name;           // its interface name (ANSI), null when free
  uintptr_t interfaceHandle;  // for the debug line
  int* portNumber;            // 0 until numbered; written when found
};

// Lists the generic hubs with ports into the table (cleared first);
// returns how many (0 to 16).
int EnumGenericHubs();

// The port count of the hub with that instance id; 0 when unreadable.
int GetHubPortCount(const char* instanceId);

// Numbers every slot in use whose number is still 0 and whose interface
// belongs to a present device of the Android USB interface class.
void AssignPortNumbers(HubSlotView* slots, int slotCount);

// The port of one device on its parent hub plus the parent's base, into
// `portNumber` (untouched on failure). 0, or a Windows error code or a
// configuration-manager code.
DWORD FindHubPort(DevInfoSet set, const DevInfoElement& element, const char* instanceId, int* portNumber);

// The parent's device instance and id; the configuration manager's result.
DWORD GetParentDeviceId(DWORD devInst, DWORD* parentInst, std::string* parentId);

// "\\?\" + the id lower-cased with '\' as '#', "#", the hub interface
// class's text lower-cased. 0, kErrorBadPathname (no '\' in the id), the
// low 16 bits of a failed StringFromCLSID, or kErrorOutOfMemory (no text).
DWORD MakeHubPath(const char* instanceId, std::string* path);

// The base of a parent hub's ports from the table.
int HubPortBase(const char* parentId);

}  // namespace station
