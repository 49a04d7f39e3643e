// Waits on descriptors, replaceable by tests.
#include <device/Poll.h>

#ifndef QN_PHONE_BUILD
#include "HandlerSlot.h"
#endif

namespace device {

#ifdef QN_PHONE_BUILD

int Poll(pollfd* fds, nfds_t count, int timeoutMs) { return poll(fds, count, timeoutMs); }

#else

namespace {
HandlerSlot<int(pollfd*, nfds_t, int)> g_handler;
}  // namespace

void SetPollHandler(PollHandler handler) { g_handler.Set(std::move(handler)); }

int Poll(pollfd* fds, nfds_t count, int timeoutMs) {
  // A wait can be long, so it runs on a copy of the handler outside the slot's lock; a swap
  // meanwhile does not block and affects later calls only.
  auto handler = g_handler.Get();
  return handler ? handler(fds, count, timeoutMs) : poll(fds, count, timeoutMs);
}

#endif

}  // namespace device
