/*
 * Holds the cell table and guards its state changes. Filling and resetting overwrite a cell
 * unconditionally, while CellSetState admits only listed moves.
 */
#include "PortCells.h"

namespace station {
namespace {
PortCell g_cells[kPortCount];

bool ValidIndex(int index) { return index >= 0 && index < kPortCount; }

// The moves a worker may make (READY->DOWNLOAD->SUCCESS/FAIL, SUCCESS->FAIL).
bool MayMove(int32_t from, int32_t to) {
  switch (to) {
    case kCellDownload: return from == kCellReady;
    case kCellSuccess: return from == kCellDownload;
    case kCellFail: return from == kCellDownload || from == kCellSuccess;
    default: return false;
  }
}
}  // namespace

PortCell* PortCells() { return g_cells; }

void CellFill(int index, int32_t port) {
  if (!ValidIndex(index)) return;
  PortCell& c = g_cells[index];
  c.port = port;
  c.percent.store(0);
  c.bytesSent = 0;
  // The state is stored last, so a thread that sees READY also sees the percentage already back at
  // 0.
  c.state.store(kCellReady);
}

void CellReset(int index) {
  if (!ValidIndex(index)) return;
  PortCell& c = g_cells[index];
  c.port = -1;
  c.percent.store(0);
  c.bytesSent = 0;
  c.state.store(kCellEmpty);
}

bool CellSetState(int index, int32_t state) {
  if (!ValidIndex(index)) return false;
  PortCell& c = g_cells[index];
  int32_t from = c.state.load();
  do {
    // A failed exchange reloads `from`, so the move is judged again: if a reset lands after the
    // first load, `from` becomes empty and a FAIL is refused.
    if (!MayMove(from, state)) return false;
  } while (!c.state.compare_exchange_weak(from, state));
  if (state == kCellSuccess) c.percent.store(100);
  return true;
}

int32_t CellState(int index) { return ValidIndex(index) ? g_cells[index].state.load() : kCellEmpty; }

void ResetAllCells() {
  for (int i = 0; i < kPortCount; ++i) CellReset(i);
}

}  // namespace station
