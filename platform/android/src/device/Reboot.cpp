// The reboot call. Natively refused unless a test installs a handler.
#include <device/Reboot.h>

#include <errno.h>
#include <stdio.h>
#include <sys/reboot.h>
#include <unistd.h>

#ifndef QN_PHONE_BUILD
#include <mutex>
#endif

namespace device {

#ifdef QN_PHONE_BUILD

int Reboot(int command) { return reboot(command); }

#else

namespace {
std::mutex g_mu;
RebootHandler g_handler;
}  // namespace

void SetRebootHandler(RebootHandler handler) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_handler = std::move(handler);
}

int Reboot(int command) {
  // The handler is copied under the lock and called after its release, so it may replace itself
  // through SetRebootHandler without a deadlock.
  RebootHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    handler = g_handler;
  }
  if (handler) return handler(command);
  fprintf(stderr, "device reboot refused: command 0x%x\n", static_cast<unsigned>(command));
  // Same failure as the real call gives an unprivileged caller, so callers take their ordinary
  // error path.
  errno = EPERM;
  return -1;
}

#endif

}  // namespace device
