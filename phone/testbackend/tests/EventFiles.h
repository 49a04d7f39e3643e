// Input event devices for tests: a regular file of records (read through
// to its end) or a FIFO that the test feeds while the code waits on it.
#pragma once

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "TestRoot.h"

struct Ev {
  int code;
  int value;
};

inline std::string EventBytes(const std::vector<Ev>& events) {
  std::string out;
  for (const auto& e : events) {
    input_event ev{};
    ev.type = EV_KEY;
    ev.code = static_cast<unsigned short>(e.code);
    ev.value = e.value;
    out.append(reinterpret_cast<const char*>(&ev), sizeof ev);
  }
  return out;
}

// A FIFO at the fixed path with a descriptor of the test's own held open
// for reading and writing, so that the code's open does not block.
class EventFifo {
 public:
  EventFifo(const testkit::TestRoot& root, const std::string& fixedPath) {
    root.MakeNode(fixedPath);  // its folders
    path_ = root.At(fixedPath);
    unlink(path_.c_str());
    mkfifo(path_.c_str(), 0600);
    fd_ = open(path_.c_str(), O_RDWR | O_CLOEXEC);
  }
  ~EventFifo() {
    if (fd_ >= 0) close(fd_);
  }
  EventFifo(const EventFifo&) = delete;
  EventFifo& operator=(const EventFifo&) = delete;
  bool Ok() const { return fd_ >= 0; }
  void Send(const std::vector<Ev>& events) const {
    std::string b = EventBytes(events);
    ssize_t n = write(fd_, b.data(), b.size());
    (void)n;
  }
  // Bytes not yet read by anyone.
  int Queued() const {
    int n = 0;
    ioctl(fd_, FIONREAD, &n);
    return n;
  }
  // Descriptors of this process open on the FIFO, the test's own included.
  int OpenCount() const {
    int count = 0;
    for (int fd = 0; fd < 1024; ++fd) {
      char target[4096];
      ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
      if (n <= 0) continue;
      target[n] = 0;
      if (path_ == target) ++count;
    }
    return count;
  }

 private:
  std::string path_;
  int fd_ = -1;
};
