// Waits on descriptors of the phone-side pieces: poll() unless a test
// installs a handler, which can end a wait at once or make it fail.
#pragma once

#include <poll.h>

#ifndef QN_PHONE_BUILD
#include <functional>
#endif

namespace device {

int Poll(pollfd* fds, nfds_t count, int timeoutMs);

#ifndef QN_PHONE_BUILD
using PollHandler = std::function<int(pollfd* fds, nfds_t count, int timeoutMs)>;
// An empty handler goes back to the real call.
void SetPollHandler(PollHandler handler);
#endif

}  // namespace device
