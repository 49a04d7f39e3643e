#include "FlashWorker.h"

#include "ChunkWalk.h"
#include "Diagnostics.h"
#include "FastbootActions.h"
#include "FastbootEngine.h"
#include "MesClient.h"
#include "MesConfig.h"
#include "PortCells.h"
#include "PortSlots.h"
#include "StandardBox.h"
#include "StationMessages.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace station {
namespace {

const char kReadImeiFailed[] = "Read IMEI Failed...";
const char kMemoryQuestion[] =
    "Can't read phone memory, the phone will update to 4+6 memory version, do you want to continue?";

// An IMEI is 15 decimal digits; nothing else may go into the MES documents.
bool IsImei(const char* text) {
  size_t n = 0;
  for (; text[n]; ++n)
    if (text[n] < '0' || text[n] > '9') return false;
  // Rejects 14 or 16 digits, and also an empty string, for which the loop does not run and n stays
  // 0.
  return n == 15;
}

class Worker {
 public:
  explicit Worker(int index) : index_(index), slot_(&PortSlots()[index]) {}
  // When an action fails, RunQueue returns with the rest of the queue still in head_, and it is
  // freed here.
  ~Worker() { FreeActions(head_); }

  void Run() {
    if (!Road()) SetState(kCellFail);
  }

 private:
  // The state is stored before the repaint is sent, because the window reads the cell when it
  // handles the message.
  void SetState(int32_t state) {
    CellSetState(index_, state);
    SendStationMessage(WM_REPAINT_CELL, 0, static_cast<LPARAM>(index_));
  }

  // Runs the queue from a fresh first action until it is empty; 0 or the
  // first non-zero result.
  template <typename Queue>
  int RunQueue(Queue queue) {
    // Overwrites head_ without freeing it. That relies on the previous queue having run empty;
    // after a failed one Road returns and starts no other.
    head_ = AllocateAction();
    if (!head_) return -1;
    queue(head_);
    while (head_) {
      const int r = RunNextAction(&head_, slot_, index_);
      if (r != 0) return r;
    }
    return 0;
  }

  // The window is closing: no further step, and no box to hold the worker.
  static bool Stopping() { return WorkersStopRequested(); }
  static void Box(const char* text) {
    if (!Stopping()) StandardMessageBox(text);
  }

  bool TakeImei() {
    if (g_mesConfig.IsScan) {
      // The window thread takes the scanned text into imei_ and empties the
      // field in the same step.
      SendStationMessage(WM_CLEAR_IMEI, 0, reinterpret_cast<LPARAM>(imei_));
      imei_[kWorkerImeiSize - 1] = '\0';
      return IsImei(imei_);
    }
    const int r = RunQueue([this](FastbootAction* first) { QueueQuery(first, "imei", 1, kWorkerImeiSize, imei_); });
    imei_[kWorkerImeiSize - 1] = '\0';
    return r == 0 && IsImei(imei_);
  }

  bool Road() {
    SetState(kCellDownload);
    std::string id = g_mesConfig.prefix;
    std::memset(imei_, 0, sizeof imei_);
    std::memset(message_, 0, sizeof message_);

    if (MesOn) {
      if (Stopping() || !TakeImei()) {
        Box(kReadImeiFailed);
        return false;
      }
      id += imei_;
      if (Stopping() || !CallMes(MesStart, id)) {
        Box(message_);
        return false;
      }
    }

    if (Stopping()) return false;
    int memoryFlag = 0;
    if (FastbootCommand(slot_, index_, "oem device-info", &memoryFlag) != 0) {
      DebugOut("\n=============Get Phone info failed===============");
      return false;
    }
    if (memoryFlag == 1) {
      Box("The phone memory is error");
      DebugOut("\n=============The phone memory is 4+4===============");
      return false;
    }
    if (memoryFlag == 0 &&
        (Stopping() || ShowMessageBox(nullptr, kMemoryQuestion, "FastbootDlg", MB_YESNO) != IDYES))
      return false;
    if (Stopping()) return false;

    if (RunQueue([](FastbootAction* first) { QueueErase(first, "all"); }) != 0) return false;

    const PackageContents& package = StationPackage();
    if (WalkImageChunks(slot_, index_, package.imageData, package.imageSize) != 0) return false;

    SetState(kCellSuccess);  // percent 100 with it
    if (!MesOn) return true;
    // Stopped before COMPLETE: the MES holds the unit as started, so the
    // cell may not stay SUCCESS.
    if (Stopping()) return false;
    if (CallMes(MesComplete, id)) return true;
    Box(message_);  // the cell shows SUCCESS until the box is closed
    return false;
  }

  using MesCall = bool (*)(const char*, const char*, const char*, const char*, const char*, const char*, char*);
  bool CallMes(MesCall call, const std::string& id) {
    const MesConfig& c = g_mesConfig;
    const bool accepted = call(id.c_str(), c.parSITE.c_str(), c.parRESOURCE.c_str(), c.parOPERATION.c_str(),
                               c.parUSER.c_str(), c.parPASSWORD.c_str(), message_);
    // The text goes to the message box as a C string, so a terminator is forced whatever the call
    // wrote.
    message_[sizeof message_ - 1] = '\0';
    return accepted;
  }

  const int index_;
  PortSlot* const slot_;
  FastbootAction* head_ = nullptr;
  char imei_[kWorkerImeiSize] = {};
  char message_[kMesMessageSize] = {};
};

DWORD RunWorker(void* parameter) {
  const intptr_t index = reinterpret_cast<intptr_t>(parameter);
  if (index < 0 || index >= kSlotCount) return 0;
  {
    Worker worker(static_cast<int>(index));
    worker.Run();
  }  // what is left of the action queue is freed here
  // Must come after the Worker is destroyed: once the mark is gone, a scan may close the slot's
  // handles and name.
  MarkSlotWorkerEnded(static_cast<int>(index));
  return 0;
}

}  // namespace

#ifdef _WIN32
DWORD WINAPI FlashWorker(LPVOID parameter) { return RunWorker(parameter); }
#else
DWORD FlashWorker(void* parameter) { return RunWorker(parameter); }
#endif

}  // namespace station
