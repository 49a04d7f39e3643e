// Pipes, replaceable by tests.
#include <device/Pipe.h>

#include <fcntl.h>
#include <unistd.h>

#ifndef QN_PHONE_BUILD
#include "HandlerSlot.h"
#endif

namespace device {

#ifdef QN_PHONE_BUILD

int Pipe(int fds[2], int flags) { return pipe2(fds, flags); }

#else

namespace {
HandlerSlot<int(int*, int)> g_handler;
}  // namespace

void SetPipeHandler(PipeHandler handler) { g_handler.Set(std::move(handler)); }

int Pipe(int fds[2], int flags) {
  // Get returns a copy, so the handler runs with the slot's lock released and may itself call
  // SetPipeHandler; with none set, pipe2 makes a real pipe.
  auto handler = g_handler.Get();
  return handler ? handler(fds, flags) : pipe2(fds, flags);
}

#endif

}  // namespace device
