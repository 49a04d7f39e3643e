// Records, in one ordered list, what the phone-side code asked of the
// shell, sleep, ioctl, reboot and sync seams while the object lives. Nothing is
// executed and no sleep waits; scripted side effects can stand in for what
// a command or a wait would have done. A file's flush (fsync) is the real
// one unless the test chooses its failure.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testkit {

class SeamTrace {
 public:
  SeamTrace();   // installs the handlers
  ~SeamTrace();  // restores the defaults
  SeamTrace(const SeamTrace&) = delete;
  SeamTrace& operator=(const SeamTrace&) = delete;

  // Events as "shell: <command>", "sleep: <microseconds>",
  // "ioctl: 0x<request>", "reboot: 0x<command>", "sync", "fsync", and Note
  // texts.
  std::vector<std::string> Events() const;
  std::vector<std::string> Commands() const;  // shell commands only
  std::vector<unsigned long long> Sleeps() const;
  void Clear();

  // Adds a text of the test's own to the list (e.g. what a peer saw).
  void Note(const std::string& text);

  void SetShellStatus(int status);  // for every command (default 0)
  void SetShellStatus(const std::string& command, int status);  // for this one
  void SetIoctlResult(int result);  // default 0
  void SetRebootResult(int result);  // default 0
  // Every file flush fails with this error number (0: the real flush again).
  void FailFsync(int error);
  // Runs after the command is recorded, before its status is returned.
  void OnShell(const std::string& command, std::function<void()> effect);
  // Runs after every recorded sleep.
  void OnSleep(std::function<void(unsigned long long micros)> effect);
  void OnIoctl(std::function<int(int fd, unsigned long request, void* arg)> handler);

 private:
  void Add(const std::string& event);

  mutable std::mutex mu_;
  std::vector<std::string> events_;
  std::vector<std::string> commands_;
  std::vector<unsigned long long> sleeps_;
  int shellStatus_ = 0;
  int ioctlResult_ = 0;
  int rebootResult_ = 0;
  int fsyncError_ = 0;
  std::map<std::string, int> commandStatus_;
  std::map<std::string, std::function<void()>> shellEffects_;
  std::function<void(unsigned long long)> sleepEffect_;
  std::function<int(int, unsigned long, void*)> ioctlHandler_;
};

}  // namespace testkit
