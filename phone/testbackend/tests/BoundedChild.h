// A step run in a child process with a deadline: a step that never
// returns (a wait that spins or hangs) fails its own case instead of
// holding the run. The child starts as a copy of the test, seams and test
// root included.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

namespace bounded {

// What the step sends back: its result, and two more numbers of the
// test's choice.
struct Answer {
  Answer(int result = 0, int first = 0, int second = 0) : ret(result), more{first, second} {}
  int ret;
  int more[2];
};

struct Outcome {
  bool returned = false;  // the step gave its result within the bound
  bool skipped = false;   // the child's set-up found its precondition missing
  std::string failure;    // why there is no result
  int ret = 0;
  int more[2] = {};
  std::string out;  // the child's standard output
};

// In the child, with its standard output going to `outFile`: `setUp`
// (none when empty) and then `step`, whose answer comes back. A set-up
// that gives false has found its precondition missing (skipped). In the
// parent, `meanwhile(child)` runs once the child has started; then the
// result is waited for at most `boundMs`, and a child that is late is
// killed.
inline Outcome Run(const std::string& outFile, const std::function<bool()>& setUp,
                   const std::function<Answer()>& step, int boundMs,
                   const std::function<void(pid_t)>& meanwhile = {}) {
  enum : int { kResult = 1, kSkipped = 2 };
  Outcome o;
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    o.failure = "no pipe";
    return o;
  }
  fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0 || dup2(out, 1) < 0) _exit(2);
    int record[4] = {kSkipped, 0, 0, 0};
    if (!setUp || setUp()) {
      const Answer answer = step();
      record[0] = kResult;
      record[1] = answer.ret;
      record[2] = answer.more[0];
      record[3] = answer.more[1];
    }
    fflush(stdout);
    _exit(write(report[1], record, sizeof record) == static_cast<ssize_t>(sizeof record) ? 0 : 3);
  }
  close(report[1]);
  if (child < 0) {
    close(report[0]);
    o.failure = "no child";
    return o;
  }
  if (meanwhile) meanwhile(child);
  pollfd p = {report[0], POLLIN, 0};
  int record[4] = {};
  int ready;
  do {
    ready = poll(&p, 1, boundMs);
  } while (ready < 0 && errno == EINTR);
  if (ready > 0 && read(report[0], record, sizeof record) == static_cast<ssize_t>(sizeof record)) {
    o.skipped = record[0] == kSkipped;
    o.returned = record[0] == kResult;
    o.ret = record[1];
    o.more[0] = record[2];
    o.more[1] = record[3];
  } else if (ready <= 0) {
    o.failure = ready == 0 ? "did not return within " + std::to_string(boundMs) + " ms" : "no wait";
    kill(child, SIGKILL);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!o.returned && !o.skipped && o.failure.empty()) {
    o.failure = "ended without an answer, status " + std::to_string(status);
  }
  close(report[0]);
  std::ifstream in(outFile);
  o.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return o;
}

// True while the process sleeps in a poll call.
inline bool SleepsInPoll(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream stat(proc + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t name = line.rfind(')');  // the state follows the command name
  if (name == std::string::npos || name + 2 >= line.size() || line[name + 2] != 'S') return false;
  std::ifstream call(proc + "/syscall");
  long number = -1;
  if (!(call >> number)) return false;
#ifdef SYS_ppoll_time64
  if (number == SYS_ppoll_time64) return true;
#endif
#ifdef SYS_poll
  if (number == SYS_poll) return true;
#endif
  return number == SYS_ppoll;
}

// Until the condition holds, at most boundMs; whether it did.
inline bool WaitFor(const std::function<bool()>& condition, int boundMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace bounded
