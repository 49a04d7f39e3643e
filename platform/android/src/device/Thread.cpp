// Thread start, replaceable by tests.
#include <device/Thread.h>

#ifndef QN_PHONE_BUILD
#include "HandlerSlot.h"
#endif

namespace device {

#ifdef QN_PHONE_BUILD

int StartThread(pthread_t* thread, void* (*body)(void*), void* arg) {
  return pthread_create(thread, nullptr, body, arg);
}

#else

namespace {
HandlerSlot<int(pthread_t*, void* (*)(void*), void*)> g_handler;
}  // namespace

void SetThreadHandler(ThreadHandler handler) { g_handler.Set(std::move(handler)); }

// Follows pthread_create in returning 0 or an error number, not -1 with errno. A handler replaces
// the start entirely: unless it runs body or starts a thread itself, body does not run.
int StartThread(pthread_t* thread, void* (*body)(void*), void* arg) {
  auto handler = g_handler.Get();
  return handler ? handler(thread, body, arg) : pthread_create(thread, nullptr, body, arg);
}

#endif

}  // namespace device
