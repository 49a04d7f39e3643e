/*
 * Gives a fuzz target one device root and one handle table per process, both built on first use
 * and kept until exit, so state carries over from input to input. Setup comes first, because the
 * client looks for the command socket under the root it sets. Serve then plays the main loop with
 * a zero timeout, so one thread can act as client and daemon in turn.
 */
#include "FuzzKit.h"

#include <device/Path.h>
#include <poll.h>
#include <standin/LogRecorder.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>

#include "simPort.h"
#include "tarvoComm.h"

namespace tollanfuzz {

const std::string& Setup(const char* pellorLib) {
  static const std::string root = [pellorLib] {
    char tmpl[] = "/tmp/tollan-fuzz-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::filesystem::create_directories(dir + "/dev/socket");
    std::filesystem::create_directories(dir + "/system/lib");
    std::filesystem::create_directories(dir + "/proc/net");
    if (pellorLib) std::filesystem::create_symlink(pellorLib, dir + "/system/lib/libpellor.so");
    device::SetRoot(dir.c_str());
    standin::StartLogRecording();
    // The root and the symlink must be in place by now, as the library is loaded from its fixed
    // path.
    if (pellorLib && tarvoSimRawInit() != 1) abort();
    return dir;
  }();
  return root;
}

void ForgetLog() { standin::TakeLogLines(); }

HandleTable& CommandSide() {
  static HandleTable table;
  static bool started = [] {
    tarvoHandleInit(&table);
    tarvoCommInit();
    tarvoCommStart(&table);
    return true;
  }();
  (void)started;
  return table;
}

void Serve(int client, std::string* output) {
  HandleTable& table = CommandSide();
  for (;;) {
    // Rebuilt on each pass, because a callback may add or remove items.
    struct pollfd fds[TARVO_HANDLE_ITEMS];
    int n = 0;
    for (const HandleItem& item : table.items) {
      if (item.used) fds[n++] = {item.fd, POLLIN, 0};
    }
    if (poll(fds, static_cast<nfds_t>(n), 0) <= 0) return;
    tarvoHandleWaitDealFDs(&table);
    // Read as the daemon writes, so that its sends never have to wait.
    if (client >= 0) {
      std::string got = Drain(client);
      if (output) *output += got;
    }
  }
}

int ConnectCommandClient() {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  struct sockaddr_un addr;
  memset(&addr, 0, sizeof(addr));
  addr.sun_family = AF_UNIX;
  std::string path = device::Path(TARVO_CMD_SOCKET);
  strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
  if (connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Stops at 0 (peer closed) and at -1 (nothing waiting) alike, so an empty result does not tell the
// two apart.
std::string Drain(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

}  // namespace tollanfuzz
