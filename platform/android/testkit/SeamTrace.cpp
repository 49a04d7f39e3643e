#include "SeamTrace.h"

#include <device/Ioctl.h>
#include <device/Reboot.h>
#include <device/Shell.h>
#include <device/Sleep.h>
#include <device/Sync.h>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace testkit {

namespace {
std::string Hex(unsigned long v) {
  char buf[32];
  snprintf(buf, sizeof buf, "0x%lx", v);
  return buf;
}
}  // namespace

SeamTrace::SeamTrace() {
  device::SetShellHandler([this](const std::string& command) {
    std::function<void()> effect;
    int status;
    {
      std::lock_guard<std::mutex> lock(mu_);
      events_.push_back("shell: " + command);
      commands_.push_back(command);
      auto it = shellEffects_.find(command);
      if (it != shellEffects_.end()) effect = it->second;
      auto st = commandStatus_.find(command);
      status = st == commandStatus_.end() ? shellStatus_ : st->second;
    }
    if (effect) effect();
    return status;
  });
  device::SetSleepHandler([this](unsigned long long micros) {
    std::function<void(unsigned long long)> effect;
    {
      std::lock_guard<std::mutex> lock(mu_);
      events_.push_back("sleep: " + std::to_string(micros));
      sleeps_.push_back(micros);
      effect = sleepEffect_;
    }
    if (effect) effect(micros);
  });
  device::SetIoctlHandler([this](int fd, unsigned long request, void* arg) {
    std::function<int(int, unsigned long, void*)> handler;
    int result;
    {
      std::lock_guard<std::mutex> lock(mu_);
      events_.push_back("ioctl: " + Hex(request));
      handler = ioctlHandler_;
      result = ioctlResult_;
    }
    return handler ? handler(fd, request, arg) : result;
  });
  device::SetRebootHandler([this](int command) {
    std::lock_guard<std::mutex> lock(mu_);
    events_.push_back("reboot: " + Hex(static_cast<unsigned>(command)));
    return rebootResult_;
  });
  device::SetSyncHandler([this] { Add("sync"); });
  device::SetFsyncHandler([this](int fd) {
    int error;
    {
      std::lock_guard<std::mutex> lock(mu_);
      events_.push_back("fsync");
      error = fsyncError_;
    }
    if (error == 0) return fsync(fd);
    errno = error;
    return -1;
  });
}

SeamTrace::~SeamTrace() {
  device::SetShellHandler(nullptr);
  device::SetSleepHandler(nullptr);
  device::SetIoctlHandler(nullptr);
  device::SetRebootHandler(nullptr);
  device::SetSyncHandler(nullptr);
  device::SetFsyncHandler(nullptr);
}

std::vector<std::string> SeamTrace::Events() const {
  std::lock_guard<std::mutex> lock(mu_);
  return events_;
}

std::vector<std::string> SeamTrace::Commands() const {
  std::lock_guard<std::mutex> lock(mu_);
  return commands_;
}

std::vector<unsigned long long> SeamTrace::Sleeps() const {
  std::lock_guard<std::mutex> lock(mu_);
  return sleeps_;
}

// Empties the records only; chosen statuses, results and effects stay in force.
void SeamTrace::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  events_.clear();
  commands_.clear();
  sleeps_.clear();
}

// Puts the test's own marks among the seam events, for instance from an effect, so that their
// order can be compared.
void SeamTrace::Note(const std::string& text) { Add(text); }

void SeamTrace::Add(const std::string& event) {
  std::lock_guard<std::mutex> lock(mu_);
  events_.push_back(event);
}

void SeamTrace::SetShellStatus(int status) {
  std::lock_guard<std::mutex> lock(mu_);
  shellStatus_ = status;
}

void SeamTrace::SetShellStatus(const std::string& command, int status) {
  std::lock_guard<std::mutex> lock(mu_);
  commandStatus_[command] = status;
}

void SeamTrace::SetIoctlResult(int result) {
  std::lock_guard<std::mutex> lock(mu_);
  ioctlResult_ = result;
}

void SeamTrace::SetRebootResult(int result) {
  std::lock_guard<std::mutex> lock(mu_);
  rebootResult_ = result;
}

void SeamTrace::FailFsync(int error) {
  std::lock_guard<std::mutex> lock(mu_);
  fsyncError_ = error;
}

void SeamTrace::OnShell(const std::string& command, std::function<void()> effect) {
  std::lock_guard<std::mutex> lock(mu_);
  // Matched by the whole command text and run each time that command comes; a second effect for
  // the same text replaces the first.
  shellEffects_[command] = std::move(effect);
}

void SeamTrace::OnSleep(std::function<void(unsigned long long)> effect) {
  std::lock_guard<std::mutex> lock(mu_);
  sleepEffect_ = std::move(effect);
}

void SeamTrace::OnIoctl(std::function<int(int, unsigned long, void*)> handler) {
  std::lock_guard<std::mutex> lock(mu_);
  ioctlHandler_ = std::move(handler);
}

}  // namespace testkit
