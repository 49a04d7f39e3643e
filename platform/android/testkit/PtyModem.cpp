/*
 * Lets a test talk through a pseudo-terminal: it reads and writes the master while the code under
 * test opens the slave by its path. The object keeps a slave descriptor of its own, through which
 * it measures and flushes the queue that the code will read. Both descriptors are non-blocking, so
 * the exchanges are loops with time limits. Reply is Answer plus a wait for delivery, while
 * Received and Take draw on the same incoming bytes, so what one returns the other no longer sees.
 */
#include "PtyModem.h"

#include "TestRoot.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace testkit {

PtyModem::PtyModem() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("posix_openpt");
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("ptsname_r");
  slavePath_ = name;
  slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (slave_ < 0) throw std::runtime_error("open pts");
  termios t{};
  tcgetattr(slave_, &t);
  // Raw mode switches off echo, line buffering and newline translation. With echo on, the test's
  // replies would come back on the master as if the code had written them.
  cfmakeraw(&t);
  tcsetattr(slave_, TCSANOW, &t);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyModem::~PtyModem() {
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
}

void PtyModem::LinkAt(const TestRoot& root, const std::string& fixedPath) const {
  root.Symlink(fixedPath, slavePath_);
}

void PtyModem::Reply(const std::string& bytes) const {
  int queued = 0;
  ioctl(slave_, FIONREAD, &queued);
  Answer(bytes);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Bytes already waiting are counted in: with 3 unread and a reply of 4, the queue must reach 7.
  // If the code reads during the wait the sum may not be reached and this throws, which is why
  // Answer exists.
  const int want = queued + static_cast<int>(bytes.size());
  while (std::chrono::steady_clock::now() < deadline) {
    int now = 0;
    ioctl(slave_, FIONREAD, &now);
    if (now >= want) return;
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  throw std::runtime_error("pty reply not delivered");
}

void PtyModem::Answer(const std::string& bytes) const {
  size_t off = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (off < bytes.size() && std::chrono::steady_clock::now() < deadline) {
    ssize_t n = write(master_, bytes.data() + off, bytes.size() - off);
    if (n > 0) {
      // A full queue lets the write take only a part or fail; off keeps the place, and the
      // remainder is tried again.
      off += static_cast<size_t>(n);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  if (off < bytes.size()) throw std::runtime_error("pty answer not written");
}

std::string PtyModem::Received(size_t expect) const {
  std::string out;
  auto take = [&](int timeoutMs) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    out.append(buf, static_cast<size_t>(n));
    return true;
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (out.size() < expect && std::chrono::steady_clock::now() < deadline) take(100);
  // Each chunk starts a new 50 ms wait, so this ends at the first silence of that length.
  while (take(50)) {
  }
  return out;
}

std::string PtyModem::Take(size_t expect) const {
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (out.size() < expect && std::chrono::steady_clock::now() < deadline) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    // Reads no further than expect, leaving later bytes queued for the next call: with 6 waiting
    // and expect 4, 2 remain.
    ssize_t n = read(master_, buf, std::min(sizeof buf, expect - out.size()));
    if (n > 0) out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

void PtyModem::Discard() const {
  tcflush(slave_, TCIOFLUSH);
  char buf[4096];
  // Both loops end because the descriptors are non-blocking: a read on an empty queue fails
  // instead of waiting.
  while (read(master_, buf, sizeof buf) > 0) {
  }
  while (read(slave_, buf, sizeof buf) > 0) {
  }
}

int PtyModem::OpenByOthers() const {
  int count = 0;
  DIR* d = opendir("/proc/self/fd");
  if (!d) return -1;
  // Listing the folder needs a descriptor too, and it appears in its own listing.
  const int own = dirfd(d);
  while (dirent* e = readdir(d)) {
    int fd = atoi(e->d_name);
    if (e->d_name[0] == '.' || fd == own || fd == slave_ || fd == master_) continue;
    char target[PATH_MAX];
    ssize_t n = readlink(("/proc/self/fd/" + std::string(e->d_name)).c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    // readlink adds no terminator; the size passed above left one byte for it.
    target[n] = 0;
    if (slavePath_ == target) ++count;
  }
  closedir(d);
  return count;
}

}  // namespace testkit
