// phonesim: N phones in fastboot mode for the stand-in USB library, driven
// through a line-based control channel (TCP control port, stdin or a script
// file). See README.md.
#include "PhoneFarm.h"
#include "PhoneSession.h"
#include "SimWire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A signal handler may set only such a flag; the main loop looks at it at least every 100 ms or
// so.
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

void Usage() {
  std::fprintf(stderr,
               "usage: phonesim [--listen 127.0.0.1:PORT] [--control 127.0.0.1:PORT] [--phones N]\n"
               "                [--mem 4+4|4+6|none] [--store-dir DIR | --store-tmp] [--port-file FILE]\n"
               "                [--script FILE] [--stdin] [-- COMMAND ARGS...]\n");
}

// Binds a listening socket on a loopback address; port 0 takes a free one.
int Listen(const std::string& hostPort, uint16_t* bound) {
  const size_t colon = hostPort.rfind(':');
  if (colon == std::string::npos) return -1;
  const std::string host = hostPort.substr(0, colon);
  const int port = std::atoi(hostPort.c_str() + colon + 1);
  sockaddr_in addr;
  std::memset(&addr, 0, sizeof addr);
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return -1;
  if ((ntohl(addr.sin_addr.s_addr) >> 24) != 127) {
    std::fprintf(stderr, "phonesim: only loopback addresses are served\n");
    return -1;
  }
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  int one = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, 64) != 0) {
    ::close(s);
    return -1;
  }
  socklen_t len = sizeof addr;
  // Reads the address back because port 0 lets the system choose, and the caller has to publish
  // the real number.
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  *bound = ntohs(addr.sin_port);
  return s;
}

// Runs on a thread of its own per client. One recv may bring half a line or several, so text is
// kept in `pending` and executed line by line; each reply is sent before the next line runs.
void ServeControlClient(phonesim::PhoneFarm& farm, int s) {
  std::string pending;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::recv(s, buf, sizeof buf, 0);
    if (n <= 0) break;
    pending.append(buf, static_cast<size_t>(n));
    size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      // Accepts clients that end lines with CR LF.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::string reply = farm.Execute(line);
      if (::send(s, reply.data(), reply.size(), MSG_NOSIGNAL) < 0) break;
    }
    if (pending.size() > 65536) break;
  }
  ::close(s);
}

// Runs the lines of a script: control commands, and "sleep MS".
bool RunScript(phonesim::PhoneFarm& farm, const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "phonesim: cannot read %s\n", path.c_str());
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("sleep ", 0) == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(line.c_str() + 6)));
      continue;
    }
    const std::string reply = farm.Execute(line);
    // Failed commands are reported and the script goes on; only an unreadable file makes it return
    // false.
    if (reply.rfind("ERR", 0) == 0 || reply.find("\nERR") != std::string::npos)
      std::fprintf(stderr, "phonesim: %s: %s", line.c_str(), reply.c_str());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string listen = simwire::kDefaultAddress;
  std::string control = simwire::kDefaultControl;
  std::string storeDir, portFile, script, memory = "4+6";
  int phones = 0;
  bool readStdin = false;
  bool storeTmp = false;
  std::vector<char*> child;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument as the option's value and moves `i` past it. A missing value ends
    // the program with status 2.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        Usage();
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--listen") listen = value();
    else if (a == "--control") control = value();
    else if (a == "--phones") phones = std::atoi(value().c_str());
    else if (a == "--mem") memory = value();
    else if (a == "--store-dir") storeDir = value();
    else if (a == "--store-tmp") storeTmp = true;
    else if (a == "--port-file") portFile = value();
    else if (a == "--script") script = value();
    else if (a == "--stdin") readStdin = true;
    else if (a == "--") {
      for (int j = i + 1; j < argc; ++j) child.push_back(argv[j]);
      break;
    } else {
      Usage();
      return 2;
    }
  }
  // execvp needs a null pointer at the end, so a size above 1 means a command was given.
  child.push_back(nullptr);

  signal(SIGPIPE, SIG_IGN);
  signal(SIGTERM, OnSignal);
  signal(SIGINT, OnSignal);

  if (storeTmp) {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/phonesim-XXXXXX";
    // mkdtemp replaces the X's in place, so `templ` then holds the real folder name.
    if (!mkdtemp(&templ[0])) {
      std::perror("phonesim: mkdtemp");
      return 1;
    }
    storeDir = templ;
  }
  phonesim::PhoneFarm farm(storeDir);
  for (int i = 1; i <= phones; ++i) {
    char line[128];
    // For i = 3 this is "add SIM0003 imei=860000000000003 mem=4+6" with the default memory. Going
    // through Execute applies the same checks as a typed command, so a bad --mem stops the start
    // here.
    std::snprintf(line, sizeof line, "add SIM%04d imei=86%013d mem=%s", i, i, memory.c_str());
    const std::string reply = farm.Execute(line);
    if (reply != "OK\n") {
      std::fprintf(stderr, "phonesim: %s", reply.c_str());
      return 1;
    }
  }

  uint16_t dataPort = 0, controlPort = 0;
  // Both sockets listen before the port file, script and child come into play, so early clients
  // wait in the backlog until the loop below accepts them.
  const int dataSocket = Listen(listen, &dataPort);
  const int controlSocket = Listen(control, &controlPort);
  if (dataSocket < 0 || controlSocket < 0) {
    std::fprintf(stderr, "phonesim: cannot listen on %s and %s\n", listen.c_str(), control.c_str());
    return 1;
  }
  if (!portFile.empty()) {
    // Written aside and renamed, so a program waiting for the port file never reads half of it.
    // The inner block closes the stream before the rename.
    const std::string tmp = portFile + ".tmp";
    {
      std::ofstream out(tmp);
      out << "data " << dataPort << "\ncontrol " << controlPort << "\n";
    }
    std::rename(tmp.c_str(), portFile.c_str());
  }
  if (!script.empty() && !RunScript(farm, script)) return 1;

  pid_t childPid = -1;
  if (child.size() > 1) {
    const std::string data = "127.0.0.1:" + std::to_string(dataPort);
    const std::string ctl = "127.0.0.1:" + std::to_string(controlPort);
    setenv(simwire::kAddressVariable, data.c_str(), 1);
    setenv(simwire::kControlVariable, ctl.c_str(), 1);
    // The fork comes before any thread is started, so the child does not inherit a lock held by
    // another thread.
    childPid = fork();
    if (childPid == 0) {
      // An ignored signal stays ignored across exec, unlike the two handlers, which exec resets by
      // itself.
      signal(SIGPIPE, SIG_DFL);
      execvp(child[0], child.data());
      std::perror("phonesim: exec");
      // Reached only when exec failed. _exit keeps the child from running the parent's exit
      // handlers.
      _exit(127);
    }
    if (childPid < 0) return 1;
  }
  if (readStdin) {
    // Detached because getline may block for good. The end of stdin acts like the quit command.
    std::thread([&farm] {
      std::string line;
      while (std::getline(std::cin, line)) std::cout << farm.Execute(line) << std::flush;
      farm.quit = true;
    }).detach();
  }

  int exitCode = 0;
  pollfd fds[2] = {{dataSocket, POLLIN, 0}, {controlSocket, POLLIN, 0}};
  while (!g_stop && !farm.quit) {
    if (childPid > 0) {
      int status = 0;
      if (waitpid(childPid, &status, WNOHANG) == childPid) {
        // The child's own status is passed on: exit 3 gives 3, death by signal 9 gives 137.
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        break;
      }
    }
    // The timeout lets the loop notice quit and the child's end without any connection. A signal
    // makes poll return -1, and the loop condition then sees g_stop.
    const int r = ::poll(fds, 2, 100);
    if (r <= 0) continue;
    for (int k = 0; k < 2; ++k) {
      if (!(fds[k].revents & POLLIN)) continue;
      const int s = ::accept4(fds[k].fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (s < 0) continue;
      if (k == 0) {
        int one = 1;
        setsockopt(s, IPPROTO_TCP, 1 /* TCP_NODELAY */, &one, sizeof one);
        // One thread per connection, so a stalled phone holds up neither the others nor the
        // control port. `s` is captured by value, as it changes with each accept.
        std::thread([&farm, s] { phonesim::ServeConnection(farm, s); }).detach();
      } else {
        std::thread([&farm, s] { ServeControlClient(farm, s); }).detach();
      }
    }
  }
  if (childPid > 0 && (g_stop || farm.quit)) {
    kill(childPid, SIGTERM);
    int status = 0;
    // Waits until the child is gone, so it no longer uses the simulator when the sockets close and
    // the temporary store is removed.
    waitpid(childPid, &status, 0);
    // A signal gives 1, while quit keeps the 0 set above.
    exitCode = g_stop ? 1 : exitCode;
  }
  ::close(dataSocket);
  ::close(controlSocket);
  if (storeTmp) {
    // Our own temporary folder: only the store files we made in it.
    std::error_code ec;
    std::filesystem::remove_all(storeDir, ec);
    if (ec) std::fprintf(stderr, "phonesim: cannot remove %s\n", storeDir.c_str());
  }
  // Session threads are detached; leaving main ends them with the process.
  std::fflush(stdout);
  // _exit runs no destructors, so `farm` stays intact for threads that still refer to it. It also
  // skips the stdio flush, which is why stdout is flushed by hand.
  _exit(exitCode);
}
