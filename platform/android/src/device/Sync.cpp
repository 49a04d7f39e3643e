// Flushing to storage, observable by tests. The real flushes are harmless
// here, so they are also the default natively.
#include <device/Sync.h>

#include <unistd.h>

#ifndef QN_PHONE_BUILD
#include "HandlerSlot.h"
#endif

namespace device {

#ifdef QN_PHONE_BUILD

void Sync() { sync(); }

int Fsync(int fd) { return fsync(fd); }

#else

namespace {
HandlerSlot<void()> g_handler;
HandlerSlot<int(int)> g_fsyncHandler;
}  // namespace

void SetSyncHandler(SyncHandler handler) { g_handler.Set(std::move(handler)); }

void SetFsyncHandler(FsyncHandler handler) { g_fsyncHandler.Set(std::move(handler)); }

void Sync() {
  auto handler = g_handler.Get();
  if (handler) {
    handler();
  } else {
    sync();
  }
}

int Fsync(int fd) {
  auto handler = g_fsyncHandler.Get();
  return handler ? handler(fd) : fsync(fd);
}

#endif

}  // namespace device
