// The system shell. Natively no command ever runs: this machine is not
// the phone, and its tests run as root.
#include <device/Shell.h>

#include <stdio.h>
#include <stdlib.h>

#ifndef QN_PHONE_BUILD
#include <fcntl.h>
#include <unistd.h>

#include <mutex>
#endif

namespace device {

#ifdef QN_PHONE_BUILD

int Shell(const char* command) { return system(command); }

#else

namespace {

std::mutex g_mu;
ShellHandler g_handler;

// Used when no handler is set. A command appended whole to the QN_DEVICE_SHELL_LOG file counts as
// success and gives 0; no log, a failed open or a short write ends in the refusal, -1.
int DefaultShell(const std::string& command) {
  const char* log = getenv("QN_DEVICE_SHELL_LOG");
  if (log && *log) {
    // The newline goes into the same append write, which keeps a command and its line end together
    // when several processes share the log.
    std::string line = command + "\n";
    int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
      bool ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
      close(fd);
      if (ok) return 0;
    }
  }
  fprintf(stderr, "device shell refused: %s\n", command.c_str());
  return -1;
}

}  // namespace

void SetShellHandler(ShellHandler handler) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_handler = std::move(handler);
}

int Shell(const char* command) {
  ShellHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    handler = g_handler;
  }
  // A null command reaches the handler as "", since a std::string cannot be built from null.
  std::string text = command ? command : "";
  return handler ? handler(text) : DefaultShell(text);
}

#endif

}  // namespace device
