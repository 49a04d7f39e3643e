// Threads the phone-side pieces start: pthread_create() with default
// attributes unless a test installs a handler (for example one that
// refuses as an exhausted process would).
#pragma once

#include <pthread.h>

#ifndef QN_PHONE_BUILD
#include <functional>
#endif

namespace device {

// 0, or an error number as pthread_create gives it.
int StartThread(pthread_t* thread, void* (*body)(void*), void* arg);

#ifndef QN_PHONE_BUILD
using ThreadHandler = std::function<int(pthread_t* thread, void* (*body)(void*), void* arg)>;
// An empty handler goes back to the real call.
void SetThreadHandler(ThreadHandler handler);
#endif

}  // namespace device
