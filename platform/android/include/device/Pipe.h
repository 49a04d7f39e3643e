// Pipes the phone-side pieces make for themselves: pipe2() unless a test
// installs a handler (for example one that fails as a full descriptor
// table would).
#pragma once

#ifndef QN_PHONE_BUILD
#include <functional>
#endif

namespace device {

// 0, or -1 with errno set.
int Pipe(int fds[2], int flags);

#ifndef QN_PHONE_BUILD
using PipeHandler = std::function<int(int fds[2], int flags)>;
// An empty handler goes back to the real call.
void SetPipeHandler(PipeHandler handler);
#endif

}  // namespace device
