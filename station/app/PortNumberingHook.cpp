/*
 * Presents the scan's slots to the hub numbering as views, and registers that step as the scan's
 * hook.
 */
#include "PortNumberingHook.h"

#include "HubPorts.h"

#include <cstdint>

namespace station {

void AssignSlotPortNumbers(PortSlot* slots, int slotCount) {
  if (!slots || slotCount <= 0) return;
  if (slotCount > kSlotCount) slotCount = kSlotCount;
  HubSlotView views[kSlotCount];
  for (int i = 0; i < slotCount; ++i) {
    PortSlot& s = slots[i];
    views[i].inUse = s.interfaceHandle != nullptr && s.name != nullptr;
    views[i].name = s.name;
    views[i].interfaceHandle = reinterpret_cast<uintptr_t>(s.interfaceHandle);
    // The view carries the field's address, so a number written through it lands in the slot
    // itself.
    views[i].portNumber = &s.portNumber;
  }
  AssignPortNumbers(views, slotCount);
}

void InstallPortNumbering() { SetAssignPortNumbersHook(&AssignSlotPortNumbers); }

}  // namespace station
