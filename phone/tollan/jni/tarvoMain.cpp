#include "tarvoMain.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

#include "simPort.h"
#include "tarvoComm.h"
#include "tarvoHandle.h"
#include "tarvoLog.h"
#include "tarvoUtils.h"
#include "tarvoppp.h"

namespace {

HandleTable gMainHandle;
int gSignalPipe[2] = {0, 0};
// Set by the handler when it writes the signal's entry, cleared by the loop
// before it serves it: the pipe holds at most one entry per signal, so it
// never fills and no signal is dropped. One caught while its entry waits is
// served with it (SIGCHLD loses nothing: every ended child is reaped).
std::atomic<bool> gSignalPending[NSIG];
static_assert(std::atomic<bool>::is_always_lock_free, "the handler may only use lock-free atomics");

// Descriptors 0 to 2 are held on /dev/null when the daemon was started
// without them, so that no socket or terminal of its own lands there
// (0 also means "no descriptor" here).
void holdStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      if (open("/dev/null", O_RDWR) < 0) return;
    }
  }
}

// The log call is not safe inside a handler, so the handler's line is
// written by the loop when it takes the signal from the pipe. Neither end
// of the pipe ever blocks.
void setSignals() {
  if (pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    gSignalPipe[0] = gSignalPipe[1] = 0;
    TLOGE("[tollan] setSignals fail, pipe() wrong, err=%s", strerror(errno));
    return;
  }
  tarvoHandleAddFD(&gMainHandle, gSignalPipe[0], signalsHandleCB);
  struct sigaction sa;
  memset(&sa, 0, sizeof(sa));
  sa.sa_handler = signalsInterrupt;
  sigemptyset(&sa.sa_mask);
  const int kSignals[] = {SIGHUP, SIGINT, SIGTERM, SIGCHLD};
  for (int sig : kSignals) {
    // A pppd stopped or continued has not ended.
    sa.sa_flags = SA_RESTART | (sig == SIGCHLD ? SA_NOCLDSTOP : 0);
    sigaction(sig, &sa, nullptr);
  }
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace

void signalsInterrupt(int sig) {
  if (sig <= 0 || sig >= NSIG || gSignalPending[sig].exchange(true)) return;
  int saved = errno;
  int32_t value = sig;
  ssize_t ignored = write(gSignalPipe[1], &value, sizeof(value));
  (void)ignored;
  errno = saved;
}

int32_t signalsHandleCB(int32_t fd, int32_t flag) {
  if (flag != 0) return 0;
  int32_t sig = 0;
  if (read(fd, &sig, sizeof(sig)) != static_cast<ssize_t>(sizeof(sig))) return 0;
  if (sig > 0 && sig < NSIG) gSignalPending[sig].store(false);
  TLOGI("[tollan] signalsInterrupt signal=%d", sig);
  TLOGI("[tollan] signalsHandleCB signal=%d", sig);
  if (sig == SIGCHLD) {
    tarvoPPPWaitExit();
    return 0;
  }
  return 1;
}

int tarvoMain(void) {
  holdStandardDescriptors();
  TLOGI("[tollan] main is entry");
  tarvoUtilInit();
  tarvoSimRawInit();
  tarvoCommInit();
  tarvoPPPInit(tarvoCommSendPPPStatus);
  tarvoHandleInit(&gMainHandle);
  setSignals();
  tarvoCommStart(&gMainHandle);
  while (tarvoHandleWaitDealFDs(&gMainHandle) != 1) {
  }

  TLOGI("[tollan] comm loop need exit, dealRet is exit");
  tarvoCommStop();
  tarvoHandleDelFD(&gMainHandle, gSignalPipe[0]);
  tarvoHandleDestroy(&gMainHandle);
  tarvoPPPQuit();
  tarvoCommCloseServerSockets();
  tarvoSimRawQuit();
  tarvoUtilQuit();
  TLOGI("[tollan] main is exit");
  return 0;
}
