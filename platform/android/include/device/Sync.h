// Flushing the file systems before a restart: sync() unless a test
// installs a handler, which then sees each flush in its place.
#pragma once

#ifndef QN_PHONE_BUILD
#include <functional>
#endif

namespace device {

void Sync();

#ifndef QN_PHONE_BUILD
using SyncHandler = std::function<void()>;
// An empty handler goes back to the real call.
void SetSyncHandler(SyncHandler handler);
#endif

}  // namespace device
