#include "AdbApi.h"
#include "Diagnostics.h"
#include "PortCells.h"
#include "PortSlots.h"
#include "StationMessages.h"
#include "TextConvert.h"

#include <cstdint>

namespace station {
namespace detail {
void MarkSlotGone(int index);
}

namespace {
AssignPortNumbersHook g_assignHook = nullptr;

// Closes the slots of phones that went while their worker ran, once that
// worker has ended.
void ReleaseGoneSlots() {
  PortSlot* slots = PortSlots();
  for (int i = 0; i < kSlotCount; ++i)
    if (IsSlotGone(i) && !IsSlotWorkerRunning(i)) CloseSlot(&slots[i]);
}

// Probes the open slots in index order and drops the first whose phone has
// gone; at most one per scan.
void DropOneVanished() {
  PortSlot* slots = PortSlots();
  for (int i = 0; i < kSlotCount; ++i) {
    PortSlot& s = slots[i];
    if (!s.interfaceHandle || IsSlotGone(i)) continue;
    AdbWideChar wide[1024];
    AnsiToWide(s.name, wide, 1024);
    if (PortSlot* probe = ProbeInterface(wide)) {
      FreeProbe(probe);
      continue;
    }
    DebugOutF("\nClose USB port is %d, interface name is %s, Show pos is %d, Close handle is %d\n", s.portNumber,
              s.name ? s.name : "", i, static_cast<int>(reinterpret_cast<intptr_t>(s.interfaceHandle)));
    CellReset(i);
    PostStationMessage(WM_REPAINT_CELL, 0, i);
    if (IsSlotWorkerRunning(i))
      detail::MarkSlotGone(i);  // released once its worker has ended
    else
      CloseSlot(&s);
    return;
  }
}
}  // namespace

void SetAssignPortNumbersHook(AssignPortNumbersHook hook) { g_assignHook = hook; }

void ScanInterfaces(MatchCallback match) {
  const AdbUsbApi& api = Adb();
  if (!api.AdbEnumInterfaces) return;
  ADBAPIHANDLE enumeration = api.AdbEnumInterfaces(kAndroidUsbClassId, true, true, true);
  if (!enumeration) return;

  ReleaseGoneSlots();
  DropOneVanished();

  // 2048 bytes, aligned for the record's 32-bit fields.
  uint64_t buffer[2048 / sizeof(uint64_t)];
  AdbInterfaceInfo* info = reinterpret_cast<AdbInterfaceInfo*>(buffer);
  int taken = 0;
  for (;;) {
    uint32_t size = sizeof buffer;
    if (!api.AdbNextInterface(enumeration, info, &size)) break;
    // The name must end inside the buffer whatever the library wrote.
    reinterpret_cast<AdbWideChar*>(buffer)[(sizeof buffer) / (sizeof(AdbWideChar)) - 1] = 0;
    PortSlot* slot = OpenInterfaceIntoSlot(info->device_name, 1);
    if (!slot) continue;
    if (RecogniseInterface(slot, match))
      ++taken;
    else
      CloseSlot(slot);
  }
  if (taken > 0 && g_assignHook) g_assignHook(PortSlots(), kSlotCount);
  api.AdbCloseHandle(enumeration);
}

}  // namespace station
