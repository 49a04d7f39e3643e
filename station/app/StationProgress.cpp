/*
 * Moves a cell from scan to progress: the scan step fills an empty cell and starts its worker, and
 * later byte counts raise the cell's percentage. Scanner text passes through to the shared IMEI
 * store.
 */
#include "StationProgress.h"

#include "Diagnostics.h"
#include "PortCells.h"
#include "PortSlots.h"
#include "ScannedImei.h"
#include "StationMessages.h"

#include <cstdint>

namespace station {

int32_t ProgressPercent(uint64_t sent, uint64_t total) {
  if (total == 0) return 0;
  return static_cast<int32_t>(sent * 100u / total);
}

bool AddCellProgress(int index, uint64_t bytes, uint64_t total) {
  if (index < 0 || index >= kPortCount) return false;
  PortCell& cell = PortCells()[index];
  if (cell.state.load() == kCellEmpty) return false;
  cell.bytesSent += bytes;
  const int32_t percent = ProgressPercent(cell.bytesSent, total);
  // The old value comes back from the exchange, so only growth reports true: with 4096 of 8192
  // bytes already counted, one more byte leaves 50 and gives false.
  const int32_t before = cell.percent.exchange(percent);
  return percent > before;
}

bool ImeiFieldChanged(const char* text, size_t length, bool* repaintHeader) {
  ScannedImeiSet(text);
  const bool complete = length == kScannedImeiMax;
  *repaintHeader = complete || length == 0;
  return complete;
}

CellView ReadCell(int index) {
  if (index < 0 || index >= kPortCount) return CellView{kCellEmpty, -1, 0, 0};
  const PortCell& cell = PortCells()[index];
  return CellView{cell.state.load(), cell.port, cell.percent.load(), cell.bytesSent};
}

void StartWorkersOnOpenSlots(WorkerStarter start) {
  const PortSlot* slots = PortSlots();
  for (int i = 0; i < kSlotCount; ++i) {
    // A filled cell bars a second worker on the same slot until it is reset.
    if (!IsSlotOpen(i) || CellState(i) != kCellEmpty) continue;
    const PortSlot& slot = slots[i];
    DebugOutF("\nNew open USB port is %d, interface name is %s, new handle is %d, Show pos is %d\n", slot.portNumber,
              slot.name ? slot.name : "", static_cast<int>(reinterpret_cast<intptr_t>(slot.interfaceHandle)), i);
    // The cell must be READY before the thread runs, because a move to DOWNLOAD is accepted from
    // READY only.
    CellFill(i, slot.portNumber);
    MarkSlotWorkerStarted(i);
    if (!start(i)) {
      MarkSlotWorkerEnded(i);
      CellReset(i);
    }
    PostStationMessage(WM_REPAINT_CELL, 0, static_cast<LPARAM>(i));
  }
}

}  // namespace station
