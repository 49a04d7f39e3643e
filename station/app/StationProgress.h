// The window thread's bookkeeping of a cell's progress (WM_USER+22) and of
// the scanner field, apart from the window so it can be tested natively.
#pragma once

#include <cstddef>
#include <cstdint>

namespace station {

// Whole percentage of `total` that `sent` is, in 64-bit unsigned division
// (0 for an empty image).
int32_t ProgressPercent(uint64_t sent, uint64_t total);

// Adds `bytes` to cell `index`'s byte count and stores the new percentage.
// True when the percentage grew (the cell is to be repainted). An index
// outside 0..15 and an empty cell (its phone has gone, the late progress of
// its old worker) change nothing.
bool AddCellProgress(int index, uint64_t bytes, uint64_t total);

// The scanner field changed to `text`: ScannedImei takes it; the result is
// the new ImeiComplete (exactly 15 characters) and, in `repaintHeader`,
// whether the header is to be repainted at once (complete, or emptied).
bool ImeiFieldChanged(const char* text, size_t length, bool* repaintHeader);

// What the window paints and logs of one cell (a copy; empty for an index
// outside 0..15).
struct CellView {
  int32_t state;
  int32_t port;
  int32_t percent;
  uint64_t bytesSent;
};
CellView ReadCell(int index);

// The second half of a scan: for each slot 0..15 in order that is open with
// an empty cell, the debug line, the cell filled (READY), the slot's worker
// marked started and `start`ed, and the cell's repaint posted. A worker
// that cannot be started leaves the cell empty for the next tick.
using WorkerStarter = bool (*)(int slot);
void StartWorkersOnOpenSlots(WorkerStarter start);

}  // namespace station
