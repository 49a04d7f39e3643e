// Stand-in pppd for the daemon tests. It records its arguments and
// "envargs" in $QN_FAKE_PPPD_DIR (each file written whole: a reader finds
// it complete or not at all) and behaves after the file "mode" there:
//   exit   ends at once with status 3;
//   quiet  opens the terminal and appends what it reads to "received";
//   up     as quiet, and also brings up the interface ppp1 with an IPv4
//          address and writes "HELLO-PPP" to the terminal;
//   stall  as up, but then never reads the terminal again;
//   hold   brings up ppp1 and leaves the terminal to someone else (the
//          relay benchmark).
// SIGTERM ends it with status 0; its pid goes into "pid", the descriptors
// it inherited into "fds", the ignored and blocked signal sets it started
// with into "sigign" and "sigblk" (hex, as /proc shows them).
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

std::string gDir;

void WriteFile(const std::string& name, const std::string& content) {
  std::string tmp = gDir + "/." + name;
  { std::ofstream(tmp, std::ios::binary) << content; }
  rename(tmp.c_str(), (gDir + "/" + name).c_str());
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(gDir + "/" + name, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

int BringUpPpp1() {
  int tun = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
  if (tun < 0) return -1;
  struct ifreq ifr;
  memset(&ifr, 0, sizeof(ifr));
  ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
  strncpy(ifr.ifr_name, "ppp1", IFNAMSIZ - 1);
  if (ioctl(tun, TUNSETIFF, &ifr) < 0) return -1;
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  struct sockaddr_in* in = reinterpret_cast<struct sockaddr_in*>(&ifr.ifr_addr);
  memset(&ifr.ifr_addr, 0, sizeof(ifr.ifr_addr));
  in->sin_family = AF_INET;
  in->sin_addr.s_addr = inet_addr("10.64.0.2");
  ioctl(s, SIOCSIFADDR, &ifr);
  close(s);
  return tun;
}

void OnTerm(int) { _exit(0); }

std::string StatusField(const std::string& name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name + ":", 0) == 0) return line.substr(line.find_first_not_of(" \t", name.size() + 1));
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  const char* dir = getenv("QN_FAKE_PPPD_DIR");
  if (!dir) return 2;
  gDir = dir;
  WriteFile("sigign", StatusField("SigIgn"));
  WriteFile("sigblk", StatusField("SigBlk"));
  signal(SIGTERM, OnTerm);
  std::string args;
  for (int i = 0; i < argc; ++i) args += std::string(argv[i]) + "\n";
  WriteFile("argv", args);
  const char* env = getenv("envargs");
  WriteFile("envargs", env ? env : "(none)");
  // Descriptors inherited beyond the standard three, one number a line.
  std::string fds;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (struct dirent* e = readdir(d)) {
      int fd = atoi(e->d_name);
      if (e->d_name[0] != '.' && fd > 2 && fd != dirfd(d)) fds += std::string(e->d_name) + "\n";
    }
    closedir(d);
  }
  WriteFile("fds", fds);
  WriteFile("pid", std::to_string(getpid()));
  std::string mode = ReadFile("mode");
  if (mode == "exit") return 3;
  if (argc < 2) return 2;
  int tty = open(argv[1], O_RDWR | O_NOCTTY);
  if (tty < 0) return 4;
  struct termios t;
  if (tcgetattr(tty, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(tty, TCSANOW, &t);
  }
  int tun = -1;
  if (mode == "hold") {
    tun = BringUpPpp1();
    for (;;) pause();
  }
  if (mode == "up" || mode == "stall") {
    tun = BringUpPpp1();
    const char hello[] = "HELLO-PPP";
    if (write(tty, hello, sizeof(hello) - 1) < 0) return 5;
  }
  (void)tun;
  if (mode == "stall") {
    for (;;) pause();
  }
  char buf[2048];
  std::string received;
  for (;;) {
    ssize_t n = read(tty, buf, sizeof(buf));
    if (n <= 0) return 6;
    received.append(buf, static_cast<size_t>(n));
    WriteFile("received", received);
  }
}
