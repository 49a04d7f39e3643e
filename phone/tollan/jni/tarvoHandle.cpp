#include "tarvoHandle.h"

#include <errno.h>
#include <string.h>

#include "tarvoLog.h"

namespace {

bool ValidFd(int fd) { return fd >= 1 && fd < FD_SETSIZE; }

// The ready set of the pass that this thread is serving. A descriptor
// registered by a callback during the pass may reuse the number of one
// that was just closed; its bit in the ready set belongs to the old one,
// so it waits for the next pass (a blocking read would hang the loop).
thread_local HandleTable* tPassTable = nullptr;
thread_local fd_set* tPassReady = nullptr;

void RecomputeMaxFd(HandleTable* handle) {
  handle->maxFd = 0;
  for (const HandleItem& item : handle->items) {
    if (item.used && item.fd > handle->maxFd) handle->maxFd = item.fd;
  }
}

}  // namespace

void tarvoAssert(int value, const char* expr, const char* source, int line) {
  if (value) return;
  __android_log_assert(expr, TARVO_LOG_TAG, "%s : %s : %d", expr, source, line);
}

int tarvoHandleInit(HandleTable* handle) {
  if (!handle) return 0;
  memset(handle->items, 0, sizeof(handle->items));
  handle->usedItemNum = 0;
  handle->maxFd = 0;
  FD_ZERO(&handle->fdSet);
  return 1;
}

int tarvoHandleAddFD(HandleTable* handle, int fd, HandleCallback callback) {
  if (!handle || !callback || !ValidFd(fd)) return 0;
  HandleItem* emptyItem = nullptr;
  for (HandleItem& item : handle->items) {
    if (!item.used) {
      emptyItem = &item;
      break;
    }
  }
  TARVO_ASSERT(emptyItem != NULL, "tarvoHandle");
  emptyItem->used = 1;
  emptyItem->fd = fd;
  emptyItem->callback = callback;
  if (tPassTable == handle && tPassReady) FD_CLR(fd, tPassReady);
  handle->usedItemNum++;
  FD_SET(fd, &handle->fdSet);
  RecomputeMaxFd(handle);
  return 1;
}

int tarvoHandleDelFD(HandleTable* handle, int fd) {
  if (!handle || !ValidFd(fd)) return 0;
  HandleItem* item = nullptr;
  for (HandleItem& it : handle->items) {
    if (it.used && it.fd == fd) {
      item = &it;
      break;
    }
  }
  TARVO_ASSERT(item != NULL, "tarvoHandle");
  item->used = 0;
  item->fd = 0;
  item->callback = nullptr;
  handle->usedItemNum--;
  FD_CLR(fd, &handle->fdSet);
  RecomputeMaxFd(handle);
  return 1;
}

int tarvoHandleWaitDealFDs(HandleTable* handle) {
  if (!handle) return 1;
  fd_set readSet = handle->fdSet;
  int ret = select(handle->maxFd + 1, &readSet, nullptr, nullptr, nullptr);
  if (ret < 0) {
    int err = errno;
    TLOGE("[tollan-handle] tarvoHandleWaitDealFDs fail, select wrong err=%d:%s", err, strerror(err));
    return 0;
  }
  if (ret == 0) {
    TLOGE("[tollan-handle] tarvoHandleWaitDealFDs fail, timeout");
    return 0;
  }
  // Items are read as they are reached: a callback may add or remove some.
  HandleTable* outerTable = tPassTable;
  fd_set* outerReady = tPassReady;
  tPassTable = handle;
  tPassReady = &readSet;
  int result = 0;
  for (int i = 0; i < TARVO_HANDLE_ITEMS; ++i) {
    HandleItem& item = handle->items[i];
    if (!item.used || !FD_ISSET(item.fd, &readSet)) continue;
    if (item.callback(item.fd, 0) == 1) {
      result = 1;
      break;
    }
  }
  tPassTable = outerTable;
  tPassReady = outerReady;
  return result;
}

void tarvoHandleDestroy(HandleTable* handle) {
  TARVO_ASSERT(handle->usedItemNum == 0, "tarvoHandle");
}
