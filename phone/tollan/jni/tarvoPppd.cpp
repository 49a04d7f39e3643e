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
#include <vector>

#include "tarvoHandle.h"
#include "tarvoLog.h"
#include "tarvoTiming.h"
#include "tarvoUtils.h"
#include "tarvoUtilsState.h"

extern char** environ;

namespace {

const char kPppdPath[] = "/system/bin/pppd";
const char kEnvArgsKey[] = "envargs=";
const char kPasswordOption[] = "password";

// Known from the fork until stopped or reaped.
pid_t gPppdPid = 0;
// The last pppd started, until its end is reaped: its end is the link's.
pid_t gAwaitedPid = 0;
// The argument list points into these three buffers, so they must keep their contents until the
// child has been forked.
char gUnit[128];
char gUser[128];
char gPassword[128];
// "envargs=" and 50 arguments of at most 127 bytes each, two letters a byte.
char gEnvArgs[sizeof(kEnvArgsKey) + TARVO_PPPD_MAX_ARGS * 128 * 2 + 1];

const char* const kFixedOptions[] = {
    "115200", "debug", "noccp", "novj", "novjccomp", "mtu", "1400", "mru", "1400",
    "linkname", "tollan", "lcp-max-terminate", "0", "ipcp-accept-local", "ipcp-accept-remote",
    "noipdefault", "nodetach", "usepeerdns", "ipcp-restart", "1", "lcp-restart", "1", nullptr};

// The signals the daemon handles or ignores; pppd gets them at default.
const int kDaemonSignals[] = {SIGHUP, SIGINT, SIGTERM, SIGCHLD, SIGPIPE};

// dst must have 128 bytes; longer text is cut to 127. strncpy fills the rest with zeros, so
// nothing of a longer former value remains, and a null source gives an empty string.
void CopyText(char* dst, const char* src) {
  strncpy(dst, src ? src : "", 127);
  dst[127] = '\0';
}

// The environment of pppd: ours with "envargs" replaced.
std::vector<char*> PppdEnvironment(char* const* args) {
  // The entries point to the strings of environ and to gEnvArgs, not to copies, so they hold only
  // while those stay unchanged.
  std::vector<char*> env;
  for (char** e = environ; e && *e; ++e) {
    if (strncmp(*e, kEnvArgsKey, sizeof(kEnvArgsKey) - 1) != 0) env.push_back(*e);
  }
  memcpy(gEnvArgs, kEnvArgsKey, sizeof(kEnvArgsKey) - 1);
  const int keyLen = static_cast<int>(sizeof(kEnvArgsKey) - 1);
  // When the arguments do not fit, the variable is left out rather than passed on cut short.
  if (tarvoUtilEncodeEnvArgs(args, gEnvArgs + keyLen, static_cast<int>(sizeof(gEnvArgs)) - keyLen) >= 0) {
    env.push_back(gEnvArgs);
  }
  env.push_back(nullptr);
  return env;
}

// Between fork and exec: only async-signal-safe calls. An exec failure
// goes back to the parent through the pipe.
[[noreturn]] void ExecPppd(const char* program, char* const* argv, char* const* envp, int errPipe) {
  struct sigaction dfl;
  memset(&dfl, 0, sizeof(dfl));
  dfl.sa_handler = SIG_DFL;
  // An ignored signal stays ignored across exec, so SIGPIPE in particular has to be reset by hand.
  for (int sig : kDaemonSignals) sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  // The signal mask also survives exec. The parent blocked everything before the fork, and pppd
  // would otherwise start deaf to SIGTERM.
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execvpe(program, argv, envp);
  int err = errno;
  ssize_t ignored = write(errPipe, &err, sizeof(err));
  (void)ignored;
  // _exit skips the exit handlers and stream flushing that belong to the parent's copy of the
  // process.
  _exit(1);
}

// The child's exec result: 0 when it ran, else its error number.
int ExecResult(int errPipe) {
  // A successful exec closes the child's close-on-exec end, so the read finds the end of the
  // stream and err stays 0. The parent must have closed its own write end first, or this read
  // would not end.
  int err = 0;
  ssize_t n;
  do {
    n = read(errPipe, &err, sizeof(err));
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof(err)) ? err : 0;
}

}  // namespace

void tarvoUtilResetPPPdState(void) {
  gPppdPid = 0;
  gAwaitedPid = 0;
  memset(gUnit, 0, sizeof(gUnit));
  memset(gUser, 0, sizeof(gUser));
  tarvoUtilWipe(gPassword, sizeof(gPassword));
}

// On success the caller owns *master, which is non-blocking, and slavePath must have room for
// TARVO_PTY_PATH_LEN bytes, because the whole buffer is copied. On failure neither is written.
int tarvoUtilGetPTY(int* master, char* slavePath) {
  if (!master || !slavePath) return 0;
  int fd = device::Open("/dev/ptmx", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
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
  // The frames on it carry the PAP password.
  chmod(name, 0600);
  *master = fd;
  memcpy(slavePath, name, TARVO_PTY_PATH_LEN);
  return 1;
}

// Copies the pointers, not the strings, and gives the next free index for the following call. It
// writes no ending null, so the caller must have zeroed dst.
int tarvoUtilAppendArgs(const char** dst, int beginIndex, const char* const* list) {
  const int dstArgsNum = TARVO_PPPD_MAX_ARGS;
  int i = 0;
  for (; list[i] != nullptr; ++i) {
    TARVO_ASSERT(beginIndex+i < dstArgsNum, "tarvoUtils");
    dst[beginIndex + i] = list[i];
  }
  return beginIndex + i;
}

void tarvoUtilLogPPPdArgs(const char* const* args, int count, const char* password) {
  for (int i = 0; i < count; ++i) {
    if (i > 0 && strcmp(args[i - 1], kPasswordOption) == 0) continue;
    if (password && password[0] != '\0' && strcmp(args[i], password) == 0) continue;
    TLOGI("[tollan-util] pppd arg : %s", args[i]);
  }
}

// Writes each byte as two letters from A to P, high half first: 'p' is 0x70 and becomes "HA". The
// terminator of each argument is encoded too, as "AA", and so marks where it ends. Gives the
// number of letters, or -1 when out is too small.
int tarvoUtilEncodeEnvArgs(char* const* args, char* out, int outSize) {
  int n = 0;
  for (int a = 0; args[a] != nullptr; ++a) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(args[a]);
    for (size_t k = 0;; ++k) {
      // Two letters and the final terminator must still fit.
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

int tarvoUtilStartPPPd(const char* slavePath, const char* user, const char* password, const char* unit) {
  if (gPppdPid != 0) {
    TLOGE("[tollan-util] tarvoUtilStartPPPd() fail, pppd is alreay run pid=%d", gPppdPid);
    return 0;
  }
  // Everything pppd gets is made here, before the fork.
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
  const char* const authList[] = {"user", gUser, kPasswordOption, gPassword, nullptr};
  next = tarvoUtilAppendArgs(args, next, authList);
  char* const* argv = const_cast<char* const*>(args);
  std::vector<char*> envp = PppdEnvironment(argv);
  tarvoUtilLogPPPdArgs(args, next, gPassword);
  std::string program = device::Path(kPppdPath);

  int errPipe[2];
  bool havePipe = pipe2(errPipe, O_CLOEXEC) == 0;
  // Signals wait until the child has put its handlers back to default.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  pid_t pid = fork();
  if (pid == 0) ExecPppd(program.c_str(), argv, envp.data(), havePipe ? errPipe[1] : -1);
  int forkErr = errno;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  int execErr = 0;
  if (havePipe) {
    close(errPipe[1]);
    if (pid > 0) execErr = ExecResult(errPipe[0]);
    close(errPipe[0]);
  }
  tarvoUtilWipe(gPassword, sizeof(gPassword));
  tarvoUtilWipe(gEnvArgs, sizeof(gEnvArgs));

  if (pid < 0) {
    TLOGE("[tollan-util] tarvoUtilStartPPPd() fail, fork is wrong err=%s", strerror(forkErr));
    gPppdPid = 0;
    return 0;
  }
  gPppdPid = pid;
  gAwaitedPid = pid;
  if (execErr != 0) TLOGE("[tollan-util] tarvoUtilStartPPPd() fail, exec() wrong, err=%s", strerror(execErr));
  TLOGI("[tollan-util] pppd is started .... ");
  device::SleepMicros(tarvoTimingMicros(500000));
  return 1;
}

// Sends SIGTERM, waits, then sends SIGKILL for a pppd that has not ended by itself. gAwaitedPid is
// kept, so the later reaping still recognises this process and reports its end.
void tarvoUtilStopPPPd(void) {
  if (gPppdPid == 0) return;
  TLOGI("[tollan-util] stop pppd begin");
  kill(gPppdPid, SIGTERM);
  device::SleepMicros(tarvoTimingMicros(2000000));
  kill(gPppdPid, SIGKILL);
  gPppdPid = 0;
  TLOGI("[tollan-util] stop pppd end");
}

int tarvoUtilWaitPPPdExit(void) {
  TLOGI("[tollan-util] tarvoUtilWaitPPPdExit() begin");
  int code = -1;
  int status = 0;
  pid_t reaped;
  // Several children ending close together may raise a single SIGCHLD, so the loop reaps until
  // none is left. WNOHANG keeps it from waiting for those still running.
  while ((reaped = waitpid(-1, &status, WNOHANG)) > 0) {
    if (reaped == gPppdPid) gPppdPid = 0;
    // Other children are reaped but do not affect the result, which stays -1 unless the awaited
    // pppd was among them.
    if (reaped != gAwaitedPid) continue;
    gAwaitedPid = 0;
    // The exit code is in the second byte of the status: 0x0A00 gives 10. For a process ended by a
    // signal that byte is 0.
    code = (status >> 8) & 0xFF;
  }
  TLOGI("[tollan-util] tarvoUtilWaitPPPdExit() end satus=%d", code);
  return code;
}

// A pppd that has ended by itself still counts as running until tarvoUtilWaitPPPdExit reaps it.
int tarvoUtilIsPPPdRunning(void) { return gPppdPid != 0 ? 1 : 0; }
