// The 16 port cells that the operator sees; cell i shows port slot i.
// `state` and `percent` are written by the window thread and by the cell's
// worker, so both are atomic 32-bit fields; `port` and `bytesSent` belong to
// the window thread alone.
#pragma once

#include <atomic>
#include <cstdint>

namespace station {

constexpr int kPortCount = 16;

enum CellState : int32_t {
  kCellEmpty = 0,
  kCellReady = 1,
  kCellDownload = 2,
  kCellSuccess = 3,
  kCellFail = 4,
};

struct PortCell {
  int32_t port = -1;                 // "USB%d"; -1 while the cell is empty
  std::atomic<int32_t> percent{0};   // whole percent of the image sent
  uint64_t bytesSent = 0;            // bytes of the image sent
  std::atomic<int32_t> state{kCellEmpty};
};

// The station's table; entry i belongs to slot i.
PortCell* PortCells();

// Window thread, when a worker is started: port, percent 0, bytes 0, READY.
void CellFill(int index, int32_t port);
// Window thread, when the phone has gone: port -1, percent 0, bytes 0, empty.
void CellReset(int index);
// Worker: DOWNLOAD, SUCCESS (also percent 100) or FAIL. Only a move the
// worker may make lands (READY->DOWNLOAD, DOWNLOAD->SUCCESS/FAIL,
// SUCCESS->FAIL); so once the window thread has reset the cell of a phone
// that has gone, the stale worker's late FAIL changes nothing. Returns true
// when the state was written.
bool CellSetState(int index, int32_t state);

// Reads without writing; an index outside 0..15 gives the empty state.
int32_t CellState(int index);

// Back to the program-start contents (tests).
void ResetAllCells();

}  // namespace station
