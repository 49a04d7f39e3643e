// Flushing to storage: the file systems before a restart (sync()), and one
// file's data before its write counts (fsync()), unless a test installs a
// handler, which then sees each flush in its place.
#pragma once

#ifndef QN_PHONE_BUILD
#include <functional>
#endif

namespace device {

void Sync();

// 0 once the file's data is on its storage, else -1 with errno set (a
// write-back that failed shows here, never in Sync).
int Fsync(int fd);

#ifndef QN_PHONE_BUILD
using SyncHandler = std::function<void()>;
// An empty handler goes back to the real call.
void SetSyncHandler(SyncHandler handler);

using FsyncHandler = std::function<int(int fd)>;
// An empty handler goes back to the real call.
void SetFsyncHandler(FsyncHandler handler);
#endif

}  // namespace device
