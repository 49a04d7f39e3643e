// Test harness of the daemon: its own network namespace, the daemon as a
// child process over a test root, clients of its two sockets, and a
// gateway on 127.0.0.1.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include <standin/LogRecorder.h>

namespace tollantest {

// Puts this process into a fresh network namespace with lo up; false when
// that is not possible (the caller then skips).
bool EnterOwnNetNamespace();
// Runs an "ip" command line inside this namespace; true on success.
bool Ip(const std::string& args);
// The kernel route table as text.
std::string RouteTable();

// True while the process sits in a select call.
bool InSelect(pid_t pid);
// True while the process sits in a poll call: the daemon's main thread
// polls only while it waits for the rest of a client's message.
bool InPoll(pid_t pid);
// A descriptor of this process on the daemon's signal pipe (the only pipe
// it opens itself while no link runs), or -1; PipeBytes tells what waits in
// it unread.
int OpenSignalPipe(pid_t pid);
int PipeBytes(int pipeFd);
// True when some writable mapping of the process holds the bytes.
bool MemoryHolds(pid_t pid, const std::string& needle);
// The open descriptors of a process: number, link target and the flags of
// its fdinfo (octal in the file).
struct OpenFd {
  int fd;
  std::string target;
  unsigned flags;
};
std::vector<OpenFd> OpenFds(pid_t pid);
// A /proc file's bytes, read without streams: a process that ends while
// its file is read makes the read fail (ESRCH), which ends it with what came.
std::string ReadProcFile(const std::string& path);
// The state letter of /proc/<pid>/stat, or 0 when the process is gone.
char ProcessState(pid_t pid);

// One framed message: length byte, then the text.
std::string Frame(const std::string& text);

class Client {
 public:
  explicit Client(const std::string& socketPath);
  ~Client();
  bool Connected() const { return fd_ >= 0; }
  void SendRaw(const std::string& bytes);
  void Send(const std::vector<std::string>& messages);
  // The next message, or false after the wait (or at end of stream).
  bool Receive(std::string* text, int timeoutMs = 5000);
  // True when the daemon closed the connection within the wait (with no
  // reply byte left to read).
  bool ClosedByPeer(int timeoutMs = 5000);
  // True when nothing arrives within the wait (and still connected).
  bool Silent(int timeoutMs);

 private:
  bool ReadExact(void* buf, size_t n, int timeoutMs);
  int fd_ = -1;
};

// A datagram socket bound to a free port of 127.0.0.1.
int LoopbackUdpSocket(int* port);

class Gateway {
 public:
  Gateway();  // bound to 127.0.0.1, a free port
  ~Gateway();
  int Port() const { return port_; }
  // One datagram; false after the wait. Remembers the sender.
  bool Receive(std::string* datagram, int timeoutMs);
  void SendBack(const std::string& datagram);

 private:
  int fd_ = -1;
  int port_ = 0;
  std::string peer_;  // sockaddr bytes of the last sender
};

std::string TunnelPacket(unsigned type, int streamId, const std::string& payload);

// The daemon over a test root (made by the caller), with the fake pppd
// linked in as /system/bin/pppd and the given SIM library (or none).
class Daemon {
 public:
  Daemon(const std::string& rootDir, const std::string& pellorLib);
  ~Daemon();
  // Extra environment ("NAME=value") for the next Start.
  void AddEnv(const std::string& entry) { env_.push_back(entry); }
  // Start with descriptors 0-2 closed.
  void CloseStandardDescriptors() { closeStd_ = true; }
  bool Start();
  // Sends the signal and waits for the exit; the exit status or -1.
  int StopWith(int sig, int timeoutMs = 15000);
  // Waits for the exit; the exit status, or -1 when the wait ended first
  // (the daemon is then killed).
  int WaitExit(int timeoutMs);
  bool Running();
  pid_t Pid() const { return pid_; }
  std::vector<standin::LogLine> Log() const;
  std::vector<std::string> LogTexts() const;
  // Waits for a log line that contains the text.
  bool WaitLog(const std::string& part, int timeoutMs);
  int CountLog(const std::string& part) const;
  std::string CmdPath() const;
  std::string InfoPath() const;
  std::string PppdDir() const { return root_ + "/pppd"; }
  std::string PropDir() const { return root_ + "/props"; }
  std::string Property(const std::string& key) const;
  void SetProperty(const std::string& key, const std::string& value) const;
  void SetPppdMode(const std::string& mode) const;
  std::string PppdFile(const std::string& name) const;

 private:
  std::string root_;
  pid_t pid_ = 0;
  std::vector<std::string> env_;
  bool closeStd_ = false;
};

// Polls the condition every 20 ms until it holds or the wait ends.
template <class F>
bool WaitFor(F cond, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (cond()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    struct timespec ts = {0, 20 * 1000 * 1000};
    nanosleep(&ts, nullptr);
  }
}

}  // namespace tollantest
