// A small queue of fastboot steps through which a worker runs its query and
// erase steps one at a time. Each worker owns its own queue.
#pragma once

#include "PortSlots.h"

#include <cstdint>

namespace station {

struct FastbootAction;
using ActionResultCallback = int (*)(FastbootAction* action, int status, const char* text);

enum FastbootOp : int {
  kOpEmpty = 0,
  kOpDownload = 1,
  kOpCommand = 2,
  kOpQuery = 3,
  kOpNotice = 4,
};

// Heap-allocated and zero-filled (AllocateAction); freed by RunNextAction or
// FreeActions.
struct FastbootAction {
  int op;
  FastbootAction* next;
  char command[64];
  void* data;     // download: bytes to send; query: where the reply goes; notice: its text
  uint32_t size;  // download: byte count; query: bytes of the reply copied into data
  char* message;  // "erasing '%s'", "checking %s"; owned
  ActionResultCallback result;
};

// A zero-filled action for the head of a fresh queue; null (and FatalHook)
// when no memory is left.
FastbootAction* AllocateAction();

FastbootAction* QueueAction(FastbootAction* first, int op, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
FastbootAction* QueueErase(FastbootAction* first, const char* partition);
FastbootAction* QueueQuery(FastbootAction* first, const char* variable, int rejectFlag, uint32_t size,
                           void* destination);
int RunNextAction(FastbootAction** head, PortSlot* slot, int slotIndex);
void FreeActions(FastbootAction* first);
char* FormatActionMessage(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

int DefaultActionResult(FastbootAction* action, int status, const char* text);
int CheckRequires(FastbootAction* action, int status, const char* reply);
int CheckRejects(FastbootAction* action, int status, const char* reply);
int MatchValue(const char* pattern, const char* value);

// Diagnostic outlet for allocation failures ("out of memory"); it has no
// effect unless a test installs an observer.
void FatalHook(const char* text);
using FatalObserver = void (*)(const char* text);
void SetFatalObserver(FatalObserver observer);

}  // namespace station
