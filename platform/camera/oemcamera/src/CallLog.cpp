/*
 * Records calls made to the camera library and decides the results they give. Record and
 * MemoryFailsNow serve the library's functions, while the standin functions let a test read the
 * calls and set the outcomes. Both sides share one Calls object, built at first use from the
 * environment and guarded by its mutex. With a log file named, the calls are also appended there.
 */
#include "CallLog.h"

#include <fcntl.h>
#include <standin/OemCamera.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <sstream>

namespace oemcamera {

namespace {

struct Calls {
  std::mutex mu;
  std::vector<std::string> calls;
  std::map<std::string, int> results;
  int memory_fails_at = 0;  // counts down; the call reaching 0 fails
};

void FromEnvironment(Calls& c) {
  const char* text = getenv("QN_OEMCAMERA_RESULTS");
  if (!text) return;
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    size_t eq = item.find('='), at = item.find('@');
    if (eq != std::string::npos) c.results[item.substr(0, eq)] = atoi(item.c_str() + eq + 1);
    // "do_mmap@2" makes the second call fail; "@" works for no other name.
    if (at != std::string::npos && item.compare(0, at, "do_mmap") == 0) c.memory_fails_at = atoi(item.c_str() + at + 1);
  }
}

void AppendToLogFile(const std::string& line) {
  const char* path = getenv("QN_OEMCAMERA_LOG");
  if (!path || !*path) return;
  std::string text = "lib " + line + "\n";
  // Append mode puts each line at the file's end, even when several processes write to it.
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (write(fd, text.data(), text.size()) < 0) {
  }
  close(fd);
}

void ReportAtExit();

Calls& TheCalls() {
  static Calls* calls = [] {
    Calls* c = new Calls;  // kept past exit: the report runs from atexit
    FromEnvironment(*c);
    // Registered at first use, so a process that never calls the library writes no end line.
    if (getenv("QN_OEMCAMERA_LOG")) atexit(ReportAtExit);
    return c;
  }();
  return *calls;
}

void ReportAtExit() {
  int live = standin::OemCameraBuffersLive();
  AppendToLogFile("end: " + std::to_string(live) + " shared buffers left, display threads " +
                  (standin::OemCameraThreadsRunning() ? "running" : "stopped"));
}

}  // namespace

int Record(const std::string& function, const std::string& details) {
  Calls& c = TheCalls();
  // Held through the file write, so the file keeps the order of the list.
  std::lock_guard<std::mutex> lock(c.mu);
  std::string line = details.empty() ? function : function + " " + details;
  c.calls.push_back(line);
  AppendToLogFile(line);
  auto it = c.results.find(function);
  return it == c.results.end() ? 0 : it->second;
}

bool MemoryFailsNow() {
  Calls& c = TheCalls();
  std::lock_guard<std::mutex> lock(c.mu);
  // Set to 2, the first call leaves 1, the second reaches 0 and fails, and later ones succeed.
  return c.memory_fails_at > 0 && --c.memory_fails_at == 0;
}

}  // namespace oemcamera

namespace standin {

std::vector<std::string> TakeOemCameraCalls() {
  auto& c = oemcamera::TheCalls();
  std::lock_guard<std::mutex> lock(c.mu);
  std::vector<std::string> out;
  // Swapping empties the record, so a call is handed out once.
  out.swap(c.calls);
  return out;
}

void SetOemCameraResult(const std::string& function, int result) {
  auto& c = oemcamera::TheCalls();
  std::lock_guard<std::mutex> lock(c.mu);
  c.results[function] = result;
}

void FailOemCameraMemory(int nth) {
  auto& c = oemcamera::TheCalls();
  std::lock_guard<std::mutex> lock(c.mu);
  c.memory_fails_at = nth;
}

void ResetOemCamera() {
  auto& c = oemcamera::TheCalls();
  std::lock_guard<std::mutex> lock(c.mu);
  c.calls.clear();
  c.results.clear();
  c.memory_fails_at = 0;
}

}  // namespace standin
