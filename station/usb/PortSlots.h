// The 16 open phone interfaces of the station. A slot's index is also its
// cell index and its worker's argument. The table is written only by the
// window thread; each worker reads its own slot and transfers on it.
#pragma once

#include "AdbUsbApi.h"

#include <cstdint>

namespace station {

constexpr int kSlotCount = 16;

struct PortSlot {
  ADBAPIHANDLE interfaceHandle;  // 0 when the slot is free
  ADBAPIHANDLE readEndpoint;     // default bulk-in
  ADBAPIHANDLE writeEndpoint;    // default bulk-out
  char* name;                    // ANSI interface name; null marks a free slot
  int portNumber;                // set by the port numbering; 0 until then
};

// What the match callback learns about a candidate interface.
struct InterfaceInfo {
  uint16_t vendorId;
  uint16_t productId;
  uint8_t deviceClass;
  uint8_t deviceSubClass;
  uint8_t deviceProtocol;
  uint8_t interfaceClass;
  uint8_t interfaceSubClass;
  uint8_t interfaceProtocol;
  char serialNumber[256];
};

// 0 takes the interface.
using MatchCallback = int (*)(const InterfaceInfo* info);

// The Android USB interface class.
extern const AdbGuid kAndroidUsbClassId;

PortSlot* PortSlots();
// The slot's index in the table, or -1 for a slot outside it (a probe).
int SlotIndex(const PortSlot* slot);

int AcceptAnyInterface(const InterfaceInfo* info);
PortSlot* FindFreeSlot();
int IsInterfaceOpen(const AdbWideChar* name);
PortSlot* OpenInterfaceIntoSlot(const AdbWideChar* name, int check);
PortSlot* ProbeInterface(const AdbWideChar* name);
// Closes a probe's handles and frees the record.
void FreeProbe(PortSlot* probe);
int RecogniseInterface(PortSlot* slot, MatchCallback match);
int CloseSlot(PortSlot* slot);
void CloseAllSlots();

// Workers and vanished phones. The window thread marks a slot's worker as
// started before it starts the thread, and the worker marks itself ended as
// its very last step. A phone that goes while its worker runs keeps its slot
// (handles and name) until the worker has ended; meanwhile the slot is
// "gone": its cell is already empty, it is not probed again, not reused,
// and no new worker may start on it.
void MarkSlotWorkerStarted(int index);
void MarkSlotWorkerEnded(int index);
bool IsSlotWorkerRunning(int index);
// Teardown asks every worker to stop at its next step: from then on the
// transport fails the next piece it would write and stops waiting for a
// reply, and a worker ends with FAIL before its next step. Cleared only for
// a fresh start (tests).
void RequestWorkersStop();
bool WorkersStopRequested();
void ClearWorkersStop();
bool IsSlotGone(int index);
// True when the slot holds an interface whose phone has not gone: the slots
// the window may start a worker for (when the cell is empty).
bool IsSlotOpen(int index);

// Port numbering: runs over the table after a scan that took at least one
// new interface. Does nothing until the hub numbering installs itself.
using AssignPortNumbersHook = void (*)(PortSlot* slots, int slotCount);
void SetAssignPortNumbersHook(AssignPortNumbersHook hook);

// Scans once: drops at most one vanished phone, opens and recognises new
// interfaces, numbers them. Window thread.
void ScanInterfaces(MatchCallback match);

}  // namespace station
