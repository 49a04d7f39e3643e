#include "ConsoleRun.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

// Each entry ends in "=" so that the prefix comparison matches a whole name: "QN_FAKE_CAMERA="
// does not match "QN_FAKE_CAMERA_LOG=x". A listed variable that the run does not set itself is
// removed from the child's environment.
const char* const kOwnVariables[] = {"QN_FAKE_CAMERA=", "QN_FAKE_CAMERA_LOG=", "QN_OEMCAMERA_LOG=",
                                     "QN_OEMCAMERA_RESULTS=", "QN_DEVICE_SLEEP_LOG=", "QN_DEVICE_ROOT=",
                                     "LD_LIBRARY_PATH="};
const int kDeadlineSeconds = 60;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Environment(const std::vector<std::string>& own) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    for (const char* v : kOwnVariables) replaced = replaced || strncmp(*e, v, strlen(v)) == 0;
    if (!replaced) env.push_back(*e);
  }
  env.insert(env.end(), own.begin(), own.end());
  return env;
}

long long Now() { return static_cast<long long>(time(nullptr)); }

}  // namespace

std::string CameraLibraryDir() { return OEMCAMERA_DIR; }
std::string CameraLibraryWithoutCallbackDir() { return OEMCAMERA_NO_JPEG_CALLBACK_DIR; }
std::string Transcript(const std::string& name) { return ReadAll(std::string(LUMETTA_TRANSCRIPTS) + "/" + name); }

RunResult RunConsole(const ConsoleRun& run) {
  namespace fs = std::filesystem;
  std::string dir = (fs::temp_directory_path() / "lumetta-run-XXXXXX").string();
  if (!mkdtemp(&dir[0])) return {};
  const std::string config = dir + "/camera.conf", log = dir + "/log";
  std::ofstream(config) << run.config;

  std::vector<std::string> env = Environment({"QN_FAKE_CAMERA=" + config, "QN_FAKE_CAMERA_LOG=" + log,
                                              "QN_OEMCAMERA_LOG=" + log, "QN_DEVICE_SLEEP_LOG=" + log,
                                              "QN_DEVICE_ROOT=" + run.root, "LD_LIBRARY_PATH=" + run.library_dir,
                                              "QN_OEMCAMERA_RESULTS=" + run.library_results});
  std::vector<std::string> args = {LUMETTA_PROGRAM};
  args.insert(args.end(), run.options.begin(), run.options.end());
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(&e[0]);
  envp.push_back(nullptr);

  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return {};
  // A child that ends without reading (no library, -h) closes the input
  // before the harness has written it: EPIPE then, not the signal.
  signal(SIGPIPE, SIG_IGN);
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);  // the console's own output as on the phone
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    execve(argv[0], argv.data(), envp.data());
    _exit(126);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // The whole input, then its end, before the outputs are read: an input
  // larger than the pipe suits only a program that reads it or ends. EPIPE:
  // the program ended without reading the rest.
  for (size_t sent = 0; sent < run.input.size();) {
    ssize_t n = write(in[1], run.input.data() + sent, run.input.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  close(in[1]);

  RunResult result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&result.out, &result.err};
  int open_pipes = 2;
  const long long deadline = Now() + kDeadlineSeconds;
  while (open_pipes > 0 && Now() < deadline) {
    if (poll(fds, 2, 1000) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<size_t>(n));
      } else {
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  if (open_pipes > 0) kill(pid, SIGKILL);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::istringstream lines(ReadAll(log));
  for (std::string line; std::getline(lines, line);) result.log.push_back(line);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return result;
}
