#include "tarvoMain.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include "simPort.h"
#include "tarvoComm.h"
#include "tarvoHandle.h"
#include "tarvoLog.h"
#include "tarvoUtils.h"
#include "tarvoppp.h"

namespace {

HandleTable gMainHandle;
int gSignalPipe[2] = {0, 0};

// The log call is not safe inside a handler, so the handler's line is
// written by the loop when it takes the signal from the pipe.
void setSignals() {
  if (pipe(gSignalPipe) != 0) {
    gSignalPipe[0] = gSignalPipe[1] = 0;
    TLOGE("[tollan] setSignals fail, pipe() wrong, err=%s", strerror(errno));
    return;
  }
  tarvoUtilSetCloseOnExec(gSignalPipe[0]);
  tarvoUtilSetCloseOnExec(gSignalPipe[1]);
  tarvoHandleAddFD(&gMainHandle, gSignalPipe[0], signalsHandleCB);
  struct sigaction sa;
  memset(&sa, 0, sizeof(sa));
  sa.sa_handler = signalsInterrupt;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  const int kSignals[] = {SIGHUP, SIGINT, SIGTERM, SIGCHLD};
  for (int sig : kSignals) sigaction(sig, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace

void signalsInterrupt(int sig) {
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
  TLOGI("[tollan] signalsInterrupt signal=%d", sig);
  TLOGI("[tollan] signalsHandleCB signal=%d", sig);
  if (sig == SIGCHLD) {
    tarvoPPPWaitExit();
    return 0;
  }
  return 1;
}

int tarvoMain(void) {
  TLOGI("[tollan] main is entry");
  tarvoUtilInit();
  tarvoSimRawInit();
  tarvoCommInit();
  tarvoPPPInit();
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
