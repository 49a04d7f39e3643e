// Connects the hub numbering to the USB scan: the scan calls the hook over
// its 16 slots, the hook hands the numbering one view per slot.
#pragma once

#include "PortSlots.h"

namespace station {

// The hook the scan calls (SetAssignPortNumbersHook).
void AssignSlotPortNumbers(PortSlot* slots, int slotCount);

// Installs it.
void InstallPortNumbering();

}  // namespace station
