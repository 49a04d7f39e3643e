// The pseudo-terminal and the pppd process of a link.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <device/Path.h>
#include <device/Sleep.h>

#include <string>

#include "tarvoHandle.h"
#include "tarvoLog.h"
#include "tarvoUtils.h"
#include "tarvoUtilsState.h"

namespace {

const char kPppdPath[] = "/system/bin/pppd";
const int kPasswordSlot = 29;

pid_t gPppdPid = 0;
char gUnit[128];
char gUser[128];
char gPassword[128];

const char* const kFixedOptions[] = {
    "115200", "debug", "noccp", "novj", "novjccomp", "mtu", "1400", "mru", "1400",
    "linkname", "tollan", "lcp-max-terminate", "0", "ipcp-accept-local", "ipcp-accept-remote",
    "noipdefault", "nodetach", "usepeerdns", "ipcp-restart", "1", "lcp-restart", "1", nullptr};

void CopyText(char* dst, const char* src) {
  strncpy(dst, src ? src : "", 127);
  dst[127] = '\0';
}

}  // namespace

void tarvoUtilResetPPPdState(void) {
  gPppdPid = 0;
  memset(gUnit, 0, sizeof(gUnit));
  memset(gUser, 0, sizeof(gUser));
  memset(gPassword, 0, sizeof(gPassword));
}

int tarvoUtilGetPTY(int* master, char* slavePath) {
  if (!master || !slavePath) return 0;
  int fd = open("/dev/ptmx", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    TLOGE("[tollan-util] tarvoUtilGetPTY() fail open ptmx wrong, err=%s", strerror(errno));
    return 0;
  }
  char name[TARVO_PTY_PATH_LEN];
  if (unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof(name)) != 0) {
    TLOGE("[tollan-util] tarvoUtilGetPTY() fail open ptmx wrong, err=%s", strerror(errno));
    close(fd);
    return 0;
  }
  chmod(name, 0666);
  *master = fd;
  memcpy(slavePath, name, TARVO_PTY_PATH_LEN);
  return 1;
}

int tarvoUtilAppendArgs(const char** dst, int beginIndex, const char* const* list) {
  const int dstArgsNum = TARVO_PPPD_MAX_ARGS;
  int i = 0;
  for (; list[i] != nullptr; ++i) {
    TARVO_ASSERT(beginIndex+i < dstArgsNum, "tarvoUtils");
    dst[beginIndex + i] = list[i];
  }
  return beginIndex + i;
}

int tarvoUtilEncodeEnvArgs(char* const* args, char* out, int outSize) {
  int n = 0;
  for (int a = 0; args[a] != nullptr; ++a) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(args[a]);
    for (size_t k = 0;; ++k) {
      if (n + 2 >= outSize) return -1;
      out[n++] = static_cast<char>('A' + (p[k] >> 4));
      out[n++] = static_cast<char>('A' + (p[k] & 0x0F));
      if (p[k] == 0) break;
    }
  }
  if (n >= outSize) return -1;
  out[n] = '\0';
  return n;
}

void tarvoUtilSetEnvArgs(char* const* args) {
  // 50 arguments of at most 127 bytes each, two letters per byte.
  static char value[TARVO_PPPD_MAX_ARGS * 128 * 2 + 1];
  if (tarvoUtilEncodeEnvArgs(args, value, sizeof(value)) < 0) return;
  setenv("envargs", value, 1);
}

int tarvoUtilStartPPPd(const char* slavePath, const char* user, const char* password, const char* unit) {
  if (gPppdPid != 0) {
    TLOGE("[tollan-util] tarvoUtilStartPPPd() fail, pppd is alreay run pid=%d", gPppdPid);
    return 0;
  }
  pid_t pid = fork();
  if (pid < 0) {
    TLOGE("[tollan-util] tarvoUtilStartPPPd() fail, fork is wrong err=%s", strerror(errno));
    gPppdPid = 0;
    return 0;
  }
  if (pid > 0) {
    gPppdPid = pid;
    TLOGI("[tollan-util] pppd is started .... ");
    device::SleepMicros(500000);
    return 1;
  }

  TLOGI("[tollan-util] starting pppd in other process..... ");
  CopyText(gUnit, unit);
  CopyText(gUser, user);
  CopyText(gPassword, password);
  const char* args[TARVO_PPPD_MAX_ARGS];
  memset(args, 0, sizeof(args));
  args[0] = "pppd";
  args[1] = slavePath;
  int next = tarvoUtilAppendArgs(args, 2, kFixedOptions);
  const char* const unitList[] = {"unit", gUnit, nullptr};
  next = tarvoUtilAppendArgs(args, next, unitList);
  const char* const authList[] = {"user", gUser, "password", gPassword, nullptr};
  next = tarvoUtilAppendArgs(args, next, authList);
  char* const* argv = const_cast<char* const*>(args);
  tarvoUtilSetEnvArgs(argv);
  for (int i = 0; i < next; ++i) {
    if (i == kPasswordSlot) continue;
    TLOGI("[tollan-util] pppd arg : %s", args[i]);
  }
  std::string program = device::Path(kPppdPath);
  execvp(program.c_str(), argv);
  TLOGE("[tollan-util] tarvoUtilStartPPPd() fail, exec() wrong, err=%s", strerror(errno));
  _exit(1);
}

void tarvoUtilStopPPPd(void) {
  if (gPppdPid == 0) return;
  TLOGI("[tollan-util] stop pppd begin");
  kill(gPppdPid, SIGTERM);
  device::SleepSeconds(2);
  kill(gPppdPid, SIGKILL);
  gPppdPid = 0;
  TLOGI("[tollan-util] stop pppd end");
}

int tarvoUtilWaitPPPdExit(void) {
  TLOGI("[tollan-util] tarvoUtilWaitPPPdExit() begin");
  int status = 0;
  pid_t reaped = waitpid(gPppdPid != 0 ? gPppdPid : -1, &status, WNOHANG);
  int code = (status >> 8) & 0xFF;
  TLOGI("[tollan-util] tarvoUtilWaitPPPdExit() end satus=%d", code);
  // A pppd that has not ended stays known (the signal was not its end).
  if (!(reaped == 0 && gPppdPid != 0)) gPppdPid = 0;
  return code;
}

int tarvoUtilIsPPPdRunning(void) { return gPppdPid != 0 ? 1 : 0; }
