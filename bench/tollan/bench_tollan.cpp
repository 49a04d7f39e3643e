// Relay speed of tollan's worker beside socat's PTY<->UDP relay, in a
// network namespace of its own. Each relay carries what is written on a
// pseudo-terminal in UDP datagrams to a gateway on 127.0.0.1 that echoes
// every datagram back; the benchmark plays pppd on the terminal:
//   - throughput: blocks of 1024 bytes with at most 16 KiB in flight;
//   - round trip of one 64-byte frame.
// The daemon runs as in the tests (fake pppd that only brings ppp1 up).
// Everything runs on the same two CPUs.
// Targets: throughput at least 1.0x socat's, round trip at most 1.0x.
// Usage: bench_tollan [--rounds N] [--seconds S] [--pings N]
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <TestRoot.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchClock.h"
#include "TollanHarness.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Since;
using tollantest::Client;
using tollantest::Daemon;
using tollantest::WaitFor;

// A gateway on 127.0.0.1 that sends every datagram back to its sender.
class EchoGateway {
 public:
  EchoGateway() : fd_(tollantest::LoopbackUdpSocket(&port_)), thread_([this] { Run(); }) {}
  ~EchoGateway() {
    stop_.store(true);
    thread_.join();
    close(fd_);
  }
  int Port() const { return port_; }

 private:
  void Run() {
    char buf[4096];
    while (!stop_.load()) {
      struct pollfd p = {fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      struct sockaddr_in from;
      socklen_t len = sizeof(from);
      ssize_t n = recvfrom(fd_, buf, sizeof(buf), 0, reinterpret_cast<struct sockaddr*>(&from), &len);
      if (n > 0) sendto(fd_, buf, static_cast<size_t>(n), 0, reinterpret_cast<struct sockaddr*>(&from), len);
    }
  }
  // In this order: the socket sets the port, the thread comes last.
  int port_ = 0;
  int fd_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The terminal's slave end, raw and non-blocking, as pppd would hold it.
int OpenSlave(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct termios t;
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
  }
  return fd;
}

void Drain(int fd) {
  char buf[4096];
  while (read(fd, buf, sizeof(buf)) > 0) {
  }
}

struct Throughput {
  double mibPerSecond;
  long long lost;
};

Throughput MeasureThroughput(int fd, double seconds) {
  const size_t kBlock = 1024, kWindow = 16 * 1024;
  std::vector<char> block(kBlock, 'T');
  char buf[8192];
  long long written = 0, back = 0, lost = 0;
  auto lastBack = Clock::now();
  const auto t0 = Clock::now();
  while (Since(t0) < seconds) {
    if (written - back + static_cast<long long>(kBlock) <= static_cast<long long>(kWindow)) {
      ssize_t w = write(fd, block.data(), kBlock);
      if (w > 0) written += w;
    }
    bool full = written - back + static_cast<long long>(kBlock) > static_cast<long long>(kWindow);
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, full ? 50 : 0) > 0) {
      ssize_t r;
      while ((r = read(fd, buf, sizeof(buf))) > 0) {
        back += r;
        lastBack = Clock::now();
      }
    }
    // A datagram lost on the way: count it and go on.
    if (full && Since(lastBack) > 0.3) {
      lost += written - back;
      written = back;
      lastBack = Clock::now();
    }
  }
  Drain(fd);
  return {static_cast<double>(back) / (1 << 20) / Since(t0), lost};
}

// Median round trip of one 64-byte frame, in microseconds; -1 on a loss.
double MeasureRoundTrip(int fd, int pings) {
  char frame[64], buf[256];
  memset(frame, 'R', sizeof(frame));
  std::vector<double> us;
  for (int i = 0; i < pings; ++i) {
    const auto t0 = Clock::now();
    if (write(fd, frame, sizeof(frame)) != static_cast<ssize_t>(sizeof(frame))) return -1;
    size_t got = 0;
    while (got < sizeof(frame)) {
      struct pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, 1000) <= 0) return -1;
      ssize_t r = read(fd, buf, sizeof(buf));
      if (r > 0) got += static_cast<size_t>(r);
    }
    us.push_back(Since(t0) * 1e6);
  }
  return Median(us);
}

// tollan's link over the test root: the slave's path, or "" when it did not come up.
std::string StartTollanLink(Daemon& d, Client& cmd, Client& info, int gatewayPort) {
  d.SetPppdMode("hold");
  cmd.Send({"startppp", "127.0.0.1", std::to_string(gatewayPort), "7", "bench", "pw", "net", "0", "127.0.0.1"});
  std::string a, b;
  if (!info.Receive(&a, 15000) || !info.Receive(&b, 2000) || b != "connect") return "";
  std::ifstream argv(d.PppdDir() + "/argv");
  std::string line;
  std::getline(argv, line);
  std::getline(argv, line);
  return line;
}

pid_t StartSocat(const std::string& link, int gatewayPort) {
  pid_t pid = fork();
  if (pid == 0) {
    std::string pty = "PTY,link=" + link + ",rawer";
    std::string udp = "UDP:127.0.0.1:" + std::to_string(gatewayPort);
    execlp("socat", "socat", "-b", "1500", pty.c_str(), udp.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 7, pings = 2000;
  double seconds = 2.0;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string opt = argv[i];
    if (opt == "--rounds") rounds = std::max(1, atoi(argv[i + 1]));
    if (opt == "--seconds") seconds = std::max(0.2, atof(argv[i + 1]));
    if (opt == "--pings") pings = std::max(10, atoi(argv[i + 1]));
  }
  if (system("command -v socat >/dev/null 2>&1") != 0) {
    fprintf(stderr, "bench_tollan: socat is missing (scripts/setup installs it)\n");
    return 1;
  }
  // Both relays, their gateways and this program share the same two CPUs,
  // so that the load of the rest of the machine weighs on both alike.
  cpu_set_t allowed, pinned;
  CPU_ZERO(&pinned);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
    for (int cpu = CPU_SETSIZE - 1, n = 0; cpu >= 0 && n < 2; --cpu) {
      if (CPU_ISSET(cpu, &allowed)) {
        CPU_SET(cpu, &pinned);
        ++n;
      }
    }
    sched_setaffinity(0, sizeof(pinned), &pinned);
  }
  if (!tollantest::EnterOwnNetNamespace()) {
    fprintf(stderr, "bench_tollan: needs root, for a network namespace of its own\n");
    return 1;
  }

  testkit::TestRoot root;
  EchoGateway tollanGateway, socatGateway;
  Daemon daemon(root.Dir(), "");
  if (!daemon.Start()) {
    fprintf(stderr, "bench_tollan: the daemon did not start\n");
    return 1;
  }
  Client info(daemon.InfoPath());
  WaitFor([&] { return daemon.CountLog("accept info socket") > 0; }, 5000);
  Client cmd(daemon.CmdPath());
  std::string slave = StartTollanLink(daemon, cmd, info, tollanGateway.Port());
  const std::string socatLink = root.Dir() + "/socat-pty";
  pid_t socat = StartSocat(socatLink, socatGateway.Port());
  WaitFor([&] { return access(socatLink.c_str(), F_OK) == 0; }, 5000);
  int tollanFd = slave.empty() ? -1 : OpenSlave(slave);
  int socatFd = OpenSlave(socatLink);
  int status = 0;
  if (tollanFd < 0 || socatFd < 0) {
    fprintf(stderr, "bench_tollan: no relay (tollan %s, socat %s)\n", tollanFd < 0 ? "down" : "up",
            socatFd < 0 ? "down" : "up");
    status = 1;
  } else {
    std::vector<double> tTollan, tSocat, rTollan, rSocat;
    long long lostTollan = 0, lostSocat = 0;
    // Odd rounds measure socat first, so that neither gains from going second.
    for (int r = 0; r < rounds; ++r) {
      for (int turn = 0; turn < 2; ++turn) {
        const bool tollan = (turn == 0) == (r % 2 == 0);
        Throughput t = MeasureThroughput(tollan ? tollanFd : socatFd, seconds);
        (tollan ? tTollan : tSocat).push_back(t.mibPerSecond);
        (tollan ? lostTollan : lostSocat) += t.lost;
        (tollan ? rTollan : rSocat).push_back(MeasureRoundTrip(tollan ? tollanFd : socatFd, pings));
      }
    }
    const double tt = Median(tTollan), ts = Median(tSocat), rt = Median(rTollan), rs = Median(rSocat);
    printf("PTY -> UDP -> echo on 127.0.0.1 -> PTY (median of %d rounds)\n", rounds);
    printf("  throughput, 1 KiB blocks, 16 KiB in flight (%.1f s a round)\n", seconds);
    printf("    tollan  %9.1f MiB/s  (bytes lost: %lld)\n", tt, lostTollan);
    printf("    socat   %9.1f MiB/s  (bytes lost: %lld)\n", ts, lostSocat);
    printf("    ratio tollan/socat %.2fx   (target >= 1.00x)\n", tt / ts);
    printf("  round trip of a 64-byte frame (median of %d)\n", pings);
    printf("    tollan  %9.1f us\n", rt);
    printf("    socat   %9.1f us\n", rs);
    printf("    ratio tollan/socat %.2fx   (target <= 1.00x)\n", rt / rs);
    if (rt < 0 || rs < 0) {
      fprintf(stderr, "bench_tollan: a round trip was lost\n");
      status = 1;
    }
  }
  if (tollanFd >= 0) close(tollanFd);
  if (socatFd >= 0) close(socatFd);
  kill(socat, SIGTERM);
  waitpid(socat, nullptr, 0);
  cmd.Send({"stopppp"});
  daemon.StopWith(SIGTERM, 20000);
  return status;
}
