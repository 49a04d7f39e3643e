// Flushing the file systems, observable by tests. The real flush is
// harmless here, so it is also the default natively.
#include <device/Sync.h>

#include <unistd.h>

#ifndef QN_PHONE_BUILD
#include "HandlerSlot.h"
#endif

namespace device {

#ifdef QN_PHONE_BUILD

void Sync() { sync(); }

#else

namespace {
HandlerSlot<void()> g_handler;
}  // namespace

void SetSyncHandler(SyncHandler handler) { g_handler.Set(std::move(handler)); }

void Sync() {
  auto handler = g_handler.Get();
  if (handler) {
    handler();
  } else {
    sync();
  }
}

#endif

}  // namespace device
