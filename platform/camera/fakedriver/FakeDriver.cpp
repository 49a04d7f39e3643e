// The device seam answered by the fake driver: descriptors, mappings and
// the event wait, with the log and the account of what is left open.
#include <errno.h>
#include <fakecam/FakeCamera.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <videodev/VideoDevice.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "DriverNames.h"
#include "DriverState.h"

namespace fakecam {

namespace {

const char kNodePrefix[] = "/dev/video";

// An empty result means that no log file is wanted. The variable is read again on each call.
std::string LogPath() {
  const char* path = getenv("QN_FAKE_CAMERA_LOG");
  return path ? path : "";
}

// The caller holds the mutex. Leftovers and ReportAtExit share this part because each locks first,
// and a std::mutex cannot be locked again by the thread that holds it.
std::string LeftoversLocked(State& s) {
  std::ostringstream out;
  // tellp is 0 until something has been written, so commas fall only between entries: "#1 open, #1
  // mapping of 4096 bytes".
  for (const auto& h : s.handles) out << (out.tellp() ? ", " : "") << "#" << h.second.label << " open";
  for (const auto& m : s.mappings)
    out << (out.tellp() ? ", " : "") << "#" << m.second.label << " mapping of " << m.second.length << " bytes";
  return out.str();
}

void ReportAtExit() {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mu);
  std::string left = LeftoversLocked(s);
  Log(s, left.empty() ? "end: everything opened was closed, everything mapped was unmapped" : "end: left " + left);
}

// An unset or empty variable leaves the state without nodes. A refused configuration ends the
// process with the reason on standard error, so that no program runs on half a setup.
void LoadFromEnvironment(State& s) {
  const char* path = getenv("QN_FAKE_CAMERA");
  if (!path || !*path) return;
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  try {
    ApplyConfiguration(s, text.str());
  } catch (const std::exception& e) {
    fprintf(stderr, "fake camera: %s: %s\n", path, e.what());
    abort();
  }
}

// The node number of "/dev/video<n>", or -1.
int NodeNumber(const char* path) {
  if (!path || strncmp(path, kNodePrefix, sizeof kNodePrefix - 1) != 0) return -1;
  const char* digits = path + sizeof kNodePrefix - 1;
  char* end = nullptr;
  long n = strtol(digits, &end, 10);
  // "/dev/video12" gives 12, while "/dev/video" has no digits, "/dev/video1a" has text left over,
  // and both give -1.
  return (end != digits && *end == '\0' && n >= 0) ? static_cast<int>(n) : -1;
}

std::string OpenFlags(int flags) {
  // The access mode is a small field and not a set of flags, O_RDONLY being 0, so it has to be
  // masked out and compared.
  std::string text = (flags & O_ACCMODE) == O_RDWR ? "rw" : (flags & O_ACCMODE) == O_WRONLY ? "w" : "r";
  if (flags & O_NONBLOCK) text += " nonblock";
  return text;
}

int Fail(int error) {
  errno = error;
  return -1;
}

}  // namespace

State& TheState() {
  static State* state = [] {
    State* s = new State;  // kept past exit: the report runs from atexit
    LoadFromEnvironment(*s);
    // Decided once, at first use: a log path set later still receives lines through Log, but no
    // report at exit.
    if (!LogPath().empty()) atexit(ReportAtExit);
    return s;
  }();
  return *state;
}

// The caller holds the mutex, which keeps the lines in order. The file is opened in append mode
// for each line, so several processes can add to it. If it cannot be opened or written, the line
// is still in s.log.
void Log(State& s, const std::string& line) {
  s.log.push_back(line);
  std::string path = LogPath();
  if (path.empty()) return;
  std::string text = line + "\n";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (write(fd, text.data(), text.size()) < 0) {
  }
  close(fd);
}

// Counts before comparing, so nth starts at 1: with {2, EIO} the calls give 0, EIO, 0. Requests
// without a plan are counted too, so a plan added later counts from the last Reset and not from
// the moment it was added.
int PlannedFailure(State& s, const std::string& kind) {
  int n = ++s.counts[kind];
  auto it = s.failures.find(kind);
  if (it == s.failures.end()) return 0;
  return (it->second.nth == 0 || it->second.nth == n) ? it->second.error : 0;
}

NodeSpec DefaultNode() {
  NodeSpec node;
  FakeControl zoom;
  zoom.minimum = 0;
  zoom.maximum = 60;
  zoom.step = 10;
  node.controls[V4L2_CID_ZOOM_ABSOLUTE] = zoom;
  return node;
}

// Planes without shared memory have memfd -1 and are passed over. Closing a descriptor does not
// disturb a live mapping, which keeps the memory by itself.
void FreeBuffers(Handle& h) {
  for (auto& b : h.buffers)
    for (auto& p : b.planes)
      if (p.memfd >= 0) close(p.memfd);
  h.buffers.clear();
}

// Open handles and live mappings are kept, as they stand for real descriptors and memory that
// still have to be given back. Labels start again from #1.
void Reset() {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mu);
  s.nodes.clear();
  s.failures.clear();
  s.counts.clear();
  s.log.clear();
  s.commands.clear();
  s.opens = 0;
}

// Replaces any node of the same number. The reference stays valid while other nodes are added, but
// Reset ends it.
NodeSpec& AddNode(int number) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.nodes[number] = DefaultNode();
}

void FailRequest(const std::string& kind, int nth, int error) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mu);
  s.failures[kind] = {nth, error};
}

void Configure(const std::string& text) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mu);
  ApplyConfiguration(s, text);
}

std::vector<std::string> TakeLog() {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mu);
  std::vector<std::string> out;
  // Swapping under the lock hands over the lines and empties the log in one step, so no line is
  // lost or returned twice.
  out.swap(s.log);
  return out;
}

std::vector<CommandSeen> TakeCommands() {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mu);
  std::vector<CommandSeen> out;
  out.swap(s.commands);
  return out;
}

std::string Leftovers() {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mu);
  return LeftoversLocked(s);
}

}  // namespace fakecam

using namespace fakecam;

extern "C" {

// The first reason found decides the result: a planned failure, then ENOENT for a path that names
// no known node, then an error from memfd_create. Only a successful open takes a label, so failed
// ones leave no gap in the numbering.
int vdev_open(const char* path, int flags) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mu);
  std::string line = std::string("open ") + (path ? path : "(null)") + " " + OpenFlags(flags);
  int node = NodeNumber(path);
  // Asked before the path is judged, so that opens of a missing node are counted as well.
  int error = PlannedFailure(s, "open");
  if (!error && (node < 0 || !s.nodes.count(node))) error = ENOENT;
  int fd = -1;
  if (!error) {
    // A descriptor of our own, so numbers are real and never reused early.
    fd = memfd_create("fake-camera-node", MFD_CLOEXEC);
    if (fd < 0) error = errno;
  }
  if (error) {
    Log(s, line + " -> " + ErrorName(error));
    // Sets errno after logging, because the file calls inside Log may change it.
    return Fail(error);
  }
  Handle& h = s.handles[fd];
  h = Handle{};
  h.node = node;
  h.label = ++s.opens;
  Log(s, line + " -> #" + std::to_string(h.label));
  return fd;
}

int vdev_close(int fd) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.handles.find(fd);
  if (it == s.handles.end()) {
    Log(s, "close of a descriptor that is not open -> EBADF");
    return Fail(EBADF);
  }
  Log(s, "close #" + std::to_string(it->second.label));
  FreeBuffers(it->second);
  s.handles.erase(it);
  // Comes last and under the mutex: once the number is free the next open may receive it, and the
  // old entry must be gone by then.
  close(fd);
  return 0;
}

int vdev_ioctl(int fd, unsigned long request, void* arg) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.handles.find(fd);
  std::string name = vdev_request_name(request);
  if (it == s.handles.end()) {
    Log(s, name + " on a descriptor that is not open -> EBADF");
    return Fail(EBADF);
  }
  std::string line = "#" + std::to_string(it->second.label) + " " + name;
  // HandleRequest gets the line by reference and can add to it, so logging waits until it returns.
  // Its plain error number becomes -1 with errno set below.
  int error = HandleRequest(s, it->second, request, arg, line);
  if (error) line += " -> " + ErrorName(error);
  Log(s, line);
  return error ? Fail(error) : 0;
}

void* vdev_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mu);
  std::string line = "mmap length=" + std::to_string(length) + " offset=" + std::to_string(offset);
  auto it = s.handles.find(fd);
  int error = PlannedFailure(s, "mmap");
  const Plane* plane = nullptr;
  if (!error && it != s.handles.end()) {
    line = "#" + std::to_string(it->second.label) + " " + line;
    // The offset serves as a key and not as a position: it selects the plane that answers to it,
    // and the real mmap then starts at 0 of that plane's memory.
    for (const auto& b : it->second.buffers)
      for (const auto& p : b.planes)
        if (p.memfd >= 0 && p.offset == static_cast<uint32_t>(offset)) plane = &p;
  }
  // An unknown descriptor also ends here, since its plane stays null. A length shorter than the
  // plane is accepted.
  if (!error && (!plane || length > plane->length)) error = EINVAL;
  void* mapped = MAP_FAILED;
  if (!error) {
    mapped = mmap(addr, length, prot, flags, plane->memfd, 0);
    if (mapped == MAP_FAILED) error = errno;
  }
  if (error) {
    Log(s, line + " -> " + ErrorName(error));
    errno = error;
    return MAP_FAILED;
  }
  // Getting this far means a plane was found, so the handle exists. The label is copied because
  // the mapping may outlive the handle.
  s.mappings[mapped] = {length, it->second.label};
  Log(s, line);
  return mapped;
}

int vdev_munmap(void* addr, size_t length) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.mappings.find(addr);
  // Address and length must both match the record, so part of a mapping cannot be unmapped.
  if (it == s.mappings.end() || it->second.length != length) {
    Log(s, "munmap length=" + std::to_string(length) + " of no such mapping -> EINVAL");
    return Fail(EINVAL);
  }
  Log(s, "#" + std::to_string(it->second.label) + " munmap length=" + std::to_string(length));
  munmap(addr, length);
  s.mappings.erase(it);
  return 0;
}

// Ready when an event waits; otherwise the wait has timed out at once, so
// tests never sit through it.
int vdev_poll(struct pollfd* fds, nfds_t count, int timeout_ms) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mu);
  std::string labels;
  int ready = 0;
  for (nfds_t i = 0; i < count; ++i) {
    fds[i].revents = 0;
    auto it = s.handles.find(fds[i].fd);
    if (it == s.handles.end()) {
      // An unknown descriptor counts as ready, as it does with the real poll, so the caller
      // notices it at once.
      fds[i].revents = POLLNVAL;
    } else {
      labels += (labels.empty() ? "#" : ",#") + std::to_string(it->second.label);
      // V4L2 announces a waiting event with POLLPRI; other requested bits get no answer here.
      if ((fds[i].events & POLLPRI) && !it->second.events.empty()) fds[i].revents = POLLPRI;
    }
    if (fds[i].revents) ++ready;
  }
  std::string line = labels + " poll " + std::to_string(timeout_ms) + "ms";
  // A planned failure wins even over descriptors found ready, and revents has been filled in by
  // then.
  int error = PlannedFailure(s, "poll");
  if (error) {
    Log(s, line + " -> " + ErrorName(error));
    return Fail(error);
  }
  Log(s, line + (ready ? " -> ready" : " -> timeout"));
  return ready;
}

}  // extern "C"
