#include "TollanHarness.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace tollantest {

namespace {

// The daemon and the fake pppd read these files while they run: a reader
// finds the old content or the new, never a part.
void WriteWhole(const std::string& dir, const std::string& name, const std::string& content) {
  std::string tmp = dir + "/." + name + ".tmp";
  { std::ofstream(tmp, std::ios::binary) << content; }
  rename(tmp.c_str(), (dir + "/" + name).c_str());
}

}  // namespace

std::string ReadProcFile(const std::string& path) {
  std::string out;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return out;
}

bool EnterOwnNetNamespace() {
  if (unshare(CLONE_NEWNET) != 0) return false;
  return Ip("link set lo up");
}

bool Ip(const std::string& args) {
  std::string cmd = "ip " + args + " >/dev/null 2>&1";
  return system(cmd.c_str()) == 0;
}

std::string RouteTable() { return ReadProcFile("/proc/net/route"); }

namespace {
// The number of the system call the process waits in; -1 when it runs or is gone.
long SyscallOf(pid_t pid) {
  std::istringstream in(ReadProcFile("/proc/" + std::to_string(pid) + "/syscall"));
  long nr = -1;
  in >> nr;
  return nr;
}
}  // namespace

bool InSelect(pid_t pid) {
  const long nr = SyscallOf(pid);
  return nr == SYS_select || nr == SYS_pselect6;
}

bool InPoll(pid_t pid) {
  const long nr = SyscallOf(pid);
#ifdef SYS_ppoll_time64
  if (nr == SYS_ppoll_time64) return true;
#endif
  return nr == SYS_poll || nr == SYS_ppoll;
}

int OpenSignalPipe(pid_t pid) {
  for (const auto& f : OpenFds(pid)) {
    // Its read end; descriptors 0-2 may be pipes of whoever runs the test.
    if (f.fd <= 2 || f.target.rfind("pipe:", 0) != 0 || (f.flags & O_ACCMODE) != O_RDONLY) continue;
    // A reader of its own on the same pipe; it only asks how much waits.
    return open(("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(f.fd)).c_str(),
                O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  return -1;
}

int PipeBytes(int pipeFd) {
  int n = -1;
  return ioctl(pipeFd, FIONREAD, &n) == 0 ? n : -1;
}

bool MemoryHolds(pid_t pid, const std::string& needle) {
  std::istringstream maps(ReadProcFile("/proc/" + std::to_string(pid) + "/maps"));
  int mem = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (mem < 0) return false;
  bool found = false;
  std::string line;
  std::vector<char> buf;
  while (!found && std::getline(maps, line)) {
    unsigned long long from = 0, to = 0;
    char perms[8] = {0};
    if (sscanf(line.c_str(), "%llx-%llx %7s", &from, &to, perms) != 3 || perms[1] != 'w') continue;
    // Sanitizer shadow and reserve regions are huge and empty.
    if (to - from > (256ull << 20)) continue;
    buf.resize(static_cast<size_t>(to - from));
    // 64-bit offsets: on a 32-bit build the stack lies above 2 GiB.
    ssize_t n = pread64(mem, buf.data(), buf.size(), static_cast<off64_t>(from));
    if (n <= 0) continue;
    found = std::search(buf.begin(), buf.begin() + n, needle.begin(), needle.end()) != buf.begin() + n;
  }
  close(mem);
  return found;
}

std::vector<OpenFd> OpenFds(pid_t pid) {
  std::vector<OpenFd> out;
  std::string dir = "/proc/" + std::to_string(pid);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir + "/fd", ec)) {
    OpenFd f{atoi(e.path().filename().c_str()), fs::read_symlink(e.path(), ec).string(), 0};
    std::istringstream info(ReadProcFile(dir + "/fdinfo/" + e.path().filename().string()));
    std::string key;
    while (info >> key) {
      if (key == "flags:") {
        info >> std::oct >> f.flags;
        break;
      }
    }
    out.push_back(f);
  }
  return out;
}

char ProcessState(pid_t pid) {
  const std::string all = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
  size_t close = all.rfind(')');
  return close == std::string::npos || close + 2 >= all.size() ? 0 : all[close + 2];
}

std::string Frame(const std::string& text) { return std::string(1, static_cast<char>(text.size())) + text; }

Client::Client(const std::string& socketPath) {
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_un addr;
  memset(&addr, 0, sizeof(addr));
  addr.sun_family = AF_UNIX;
  strncpy(addr.sun_path, socketPath.c_str(), sizeof(addr.sun_path) - 1);
  if (connect(fd_, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr)) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

Client::~Client() {
  if (fd_ >= 0) close(fd_);
}

void Client::SendRaw(const std::string& bytes) {
  if (fd_ < 0) return;
  ssize_t ignored = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  (void)ignored;
}

void Client::Send(const std::vector<std::string>& messages) {
  std::string all;
  for (const auto& m : messages) all += Frame(m);
  SendRaw(all);
}

bool Client::ReadExact(void* buf, size_t n, int timeoutMs) {
  char* p = static_cast<char*>(buf);
  while (n > 0) {
    struct pollfd pfd = {fd_, POLLIN, 0};
    if (poll(&pfd, 1, timeoutMs) <= 0) return false;
    ssize_t r = recv(fd_, p, n, 0);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool Client::Receive(std::string* text, int timeoutMs) {
  if (fd_ < 0) return false;
  unsigned char n = 0;
  if (!ReadExact(&n, 1, timeoutMs)) return false;
  text->assign(n, '\0');
  return n == 0 || ReadExact(&(*text)[0], n, timeoutMs);
}

bool Client::ClosedByPeer(int timeoutMs) {
  if (fd_ < 0) return false;
  struct pollfd pfd = {fd_, POLLIN, 0};
  if (poll(&pfd, 1, timeoutMs) <= 0) return false;
  char c;
  // Closed with bytes of ours unread, the peer resets the connection.
  ssize_t r = recv(fd_, &c, 1, MSG_DONTWAIT);
  return r == 0 || (r < 0 && errno == ECONNRESET);
}

bool Client::Silent(int timeoutMs) {
  if (fd_ < 0) return false;
  struct pollfd pfd = {fd_, POLLIN, 0};
  return poll(&pfd, 1, timeoutMs) == 0;
}

int LoopbackUdpSocket(int* port) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in a;
  memset(&a, 0, sizeof(a));
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<struct sockaddr*>(&a), sizeof(a));
  socklen_t len = sizeof(a);
  getsockname(fd, reinterpret_cast<struct sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return fd;
}

Gateway::Gateway() { fd_ = LoopbackUdpSocket(&port_); }

Gateway::~Gateway() {
  if (fd_ >= 0) close(fd_);
}

bool Gateway::Receive(std::string* datagram, int timeoutMs) {
  struct pollfd pfd = {fd_, POLLIN, 0};
  if (poll(&pfd, 1, timeoutMs) <= 0) return false;
  char buf[4096];
  struct sockaddr_in from;
  socklen_t len = sizeof(from);
  ssize_t n = recvfrom(fd_, buf, sizeof(buf), 0, reinterpret_cast<struct sockaddr*>(&from), &len);
  if (n < 0) return false;
  datagram->assign(buf, static_cast<size_t>(n));
  peer_.assign(reinterpret_cast<char*>(&from), len);
  return true;
}

void Gateway::SendBack(const std::string& datagram) {
  if (peer_.empty()) return;
  sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const struct sockaddr*>(peer_.data()),
         static_cast<socklen_t>(peer_.size()));
}

std::string TunnelPacket(unsigned type, int streamId, const std::string& payload) {
  std::string p(8, '\0');
  p[0] = static_cast<char>(type);
  p[1] = 1;
  uint32_t be = htonl(static_cast<uint32_t>(streamId));
  memcpy(&p[4], &be, 4);
  return p + payload;
}

Daemon::Daemon(const std::string& rootDir, const std::string& pellorLib) : root_(rootDir) {
  fs::create_directories(root_ + "/dev/socket");
  fs::create_directories(root_ + "/proc/net");
  fs::create_directories(root_ + "/system/bin");
  fs::create_directories(root_ + "/system/lib");
  fs::create_directories(PppdDir());
  fs::create_directories(PropDir());
  fs::create_symlink("/proc/net/route", root_ + "/proc/net/route");
  fs::create_symlink("/dev/ptmx", root_ + "/dev/ptmx");
  fs::create_symlink(TOLLAN_FAKE_PPPD, root_ + "/system/bin/pppd");
  if (!pellorLib.empty()) fs::create_symlink(pellorLib, root_ + "/system/lib/libpellor.so");
}

Daemon::~Daemon() {
  if (pid_ > 0 && Running()) StopWith(SIGKILL, 5000);
  // A fake pppd left behind ends here too.
  std::string pid = PppdFile("pid");
  if (!pid.empty()) kill(atoi(pid.c_str()), SIGKILL);
}

bool Daemon::Start() {
  pid_ = fork();
  if (pid_ == 0) {
    // Only what the daemon opens itself is then open in it.
    for (int fd = closeStd_ ? 0 : 3; fd < 1024; ++fd) close(fd);
    for (const auto& e : env_) putenv(const_cast<char*>(e.c_str()));
    setenv("QN_DEVICE_ROOT", root_.c_str(), 1);
    setenv("QN_PROPERTY_DIR", PropDir().c_str(), 1);
    setenv("QN_ANDROID_LOG_FILE", (root_ + "/log").c_str(), 1);
    setenv("QN_FAKE_PPPD_DIR", PppdDir().c_str(), 1);
    execl(TOLLAN_DAEMON, "tollan", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Both sockets listen before the module starts; clients that connect
  // now are accepted once the loop runs.
  return WaitLog("[tollan-comm] tarvoCommStart() ...", 10000);
}

int Daemon::StopWith(int sig, int timeoutMs) {
  if (pid_ <= 0) return -1;
  kill(pid_, sig);
  return WaitExit(timeoutMs);
}

int Daemon::WaitExit(int timeoutMs) {
  if (pid_ <= 0) return -1;
  int status = 0;
  bool done = WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeoutMs);
  if (!done) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return -1;
  }
  pid_ = 0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Daemon::Running() {
  if (pid_ <= 0) return false;
  int status;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = 0;
    return false;
  }
  return true;
}

std::vector<standin::LogLine> Daemon::Log() const { return standin::ReadLogFile(root_ + "/log"); }

std::vector<std::string> Daemon::LogTexts() const {
  std::vector<std::string> out;
  for (const auto& l : Log()) out.push_back(l.text);
  return out;
}

bool Daemon::WaitLog(const std::string& part, int timeoutMs) {
  return WaitFor(
      [&] {
        for (const auto& t : LogTexts())
          if (t.find(part) != std::string::npos) return true;
        return false;
      },
      timeoutMs);
}

int Daemon::CountLog(const std::string& part) const {
  int n = 0;
  for (const auto& t : LogTexts())
    if (t.find(part) != std::string::npos) ++n;
  return n;
}

std::string Daemon::CmdPath() const { return root_ + "/dev/socket/tollan-cmd"; }
std::string Daemon::InfoPath() const { return root_ + "/dev/socket/tollan-info"; }

std::string Daemon::Property(const std::string& key) const {
  std::ifstream in(PropDir() + "/" + key);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Daemon::SetProperty(const std::string& key, const std::string& value) const {
  WriteWhole(PropDir(), key, value);
}

void Daemon::SetPppdMode(const std::string& mode) const { WriteWhole(PppdDir(), "mode", mode); }

std::string Daemon::PppdFile(const std::string& name) const {
  std::ifstream in(PppdDir() + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace tollantest
