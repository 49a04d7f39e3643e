// The flashing worker: one thread per occupied port slot, which carries its
// phone through the station (IMEI and MES START when the MES is on, memory
// check, erase, every chunk of the storage image, SUCCESS, MES COMPLETE)
// and ends itself. Any failure sets its cell to FAIL and touches no other
// port.
//
// What the window does for it:
// - Start-up fills StationPackage() (OpenPackage) before the timer starts;
//   the worker reads the storage image from there and nothing writes it
//   afterwards. Teardown frees its file buffer only once no worker runs
//   (IsSlotWorkerRunning, station/usb/PortSlots.h).
// - The scan fills the cell (CellFill), calls MarkSlotWorkerStarted(i) and
//   then starts FlashWorker with the slot index as the thread's parameter:
//     CreateThread(nullptr, 0, station::FlashWorker,
//                  reinterpret_cast<LPVOID>(static_cast<INT_PTR>(i)), 0, nullptr);
//   The worker calls MarkSlotWorkerEnded(i) as its very last step.
// - The worker sends (synchronously, through station/cells'
//   SendStationMessage):
//   - WM_USER+21, wParam 0, lParam the slot index: repaint that cell;
//   - WM_USER+23, wParam 0, lParam the address of the worker's IMEI buffer
//     (kWorkerImeiSize = 16 bytes, zero-filled): the handler takes the
//     scanned text and empties it in one step,
//         station::ScannedImeiTake(reinterpret_cast<char*>(lParam), kWorkerImeiSize);
//     then empties the scanner field, repaints the header and returns 0.
//     With lParam 0 the handler only empties (ScannedImeiClear). The take
//     runs on the window thread, so no field change can come between the
//     text taken and the field emptied, and one scan serves one phone.
//   WM_USER+22 comes from the USB transport during downloads.
// - Boxes go through station::ShowMessageBox (station/seams); debug lines
//   through station::DebugOut.
// - Teardown asks the workers to stop (RequestWorkersStop,
//   station/usb/PortSlots.h): a worker then ends with FAIL at its next step
//   (the transport fails its next piece), raises no box and sends no
//   COMPLETE; one held by an open box or a MES request ends when those do.
#pragma once

#include "Package.h"
#include "WinTypes.h"

#include <cstddef>

namespace station {

// Size of the worker's IMEI buffer that WM_USER+23's lParam points to.
constexpr size_t kWorkerImeiSize = 16;

// The station's one package record: filled by start-up, read-only while
// workers run.
PackageContents& StationPackage();

// Thread entry; the parameter is the slot index (0..15). Returns 0 on every
// path. Natively the same function for a std::thread.
#ifdef _WIN32
DWORD WINAPI FlashWorker(LPVOID parameter);
#else
DWORD FlashWorker(void* parameter);
#endif

}  // namespace station
