// HandleTable: the fixed descriptor table that one select loop waits on,
// and the daemon's fatal assertion report.
#pragma once

#include <stdint.h>
#include <sys/select.h>

#define TARVO_HANDLE_ITEMS 8

typedef int32_t (*HandleCallback)(int32_t fd, int32_t flag);

typedef struct HandleItem {
  int32_t used;
  int32_t fd;
  HandleCallback callback;
} HandleItem;

typedef struct HandleTable {
  HandleItem items[TARVO_HANDLE_ITEMS];
  int32_t usedItemNum;
  int32_t maxFd;
  fd_set fdSet;
} HandleTable;

int tarvoHandleInit(HandleTable* handle);
int tarvoHandleAddFD(HandleTable* handle, int fd, HandleCallback callback);
int tarvoHandleDelFD(HandleTable* handle, int fd);
int tarvoHandleWaitDealFDs(HandleTable* handle);
void tarvoHandleDestroy(HandleTable* handle);

// Logs "expr : source : line" at fatal priority and ends the process.
void tarvoAssert(int value, const char* expr, const char* source, int line);

#define TARVO_ASSERT(expr, source) tarvoAssert((expr) ? 1 : 0, #expr, source, __LINE__)
