#include <device/Ioctl.h>
#include <device/Path.h>
#include <device/Pipe.h>
#include <device/Poll.h>
#include <device/Reboot.h>
#include <device/Shell.h>
#include <device/Sleep.h>
#include <device/Sync.h>
#include <device/Thread.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "SeamTrace.h"
#include "TempDir.h"
#include "TestRoot.h"

TEST(DevicePath, MapsAbsolutePathsUnderTheRootOnly) {
  // The root ends in a slash that must not be doubled: "/proc" becomes "/tmp/r/proc". Relative and
  // empty paths come back unchanged.
  device::SetRoot("/tmp/r/");
  struct { const char* in; const char* out; } cases[] = {
      {"/sys/class/leds/red-led/brightness", "/tmp/r/sys/class/leds/red-led/brightness"},
      {"/system/lib/libvarnoc.so", "/tmp/r/system/lib/libvarnoc.so"},
      {"/proc", "/tmp/r/proc"},
      {"sys/class/leds/music-led/brightness", "sys/class/leds/music-led/brightness"},
      {"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(device::Path(c.in), c.out) << c.in;
  device::SetRoot("");
  EXPECT_EQ(device::Path("/dev/gsmmux5"), "/dev/gsmmux5");
  device::SetRoot(nullptr);
}

TEST(DevicePath, EnvironmentNamesTheRootForChildProcesses) {
  device::SetRoot(nullptr);
  setenv("QN_DEVICE_ROOT", "/x/root", 1);
  EXPECT_EQ(device::Path("/dev/gsmmux5"), "/x/root/dev/gsmmux5");
  // An empty string still counts as a setting and hides the variable, whereas nullptr drops the
  // setting so that the environment is consulted again.
  device::SetRoot("");  // in-process setting wins
  EXPECT_EQ(device::Path("/dev/gsmmux5"), "/dev/gsmmux5");
  device::SetRoot(nullptr);
  unsetenv("QN_DEVICE_ROOT");
  EXPECT_EQ(device::Path("/dev/gsmmux5"), "/dev/gsmmux5");
}

TEST(DevicePath, FileHelpersUseTheMappedPath) {
  testkit::TestRoot root;
  root.MakeNode("/data/ftcamera.jpg", "jpg");
  int fd = device::Open("/data/ftcamera.jpg", O_RDONLY);
  ASSERT_GE(fd, 0);
  close(fd);
  FILE* f = device::Fopen("/data/ftcamera.jpg", "r");
  ASSERT_NE(f, nullptr);
  fclose(f);
  DIR* d = device::Opendir("/data");
  ASSERT_NE(d, nullptr);
  closedir(d);
  // Exists looks inside the temporary tree, so its answer on the next line shows that the mapped
  // file was the one removed.
  EXPECT_EQ(device::Remove("/data/ftcamera.jpg"), 0);
  EXPECT_FALSE(root.Exists("/data/ftcamera.jpg"));
}

// The default never runs a command: a canary command leaves no file.
TEST(DeviceShell, DefaultRefusesAndSaysSo) {
  TempDir dir;
  std::string canary = dir.path + "/ran";
  // With a log file named here, Shell would record the command and return 0, as the next test
  // shows, so the variable has to be absent.
  unsetenv("QN_DEVICE_SHELL_LOG");
  testing::internal::CaptureStderr();
  int rc = device::Shell(("touch " + canary).c_str());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, -1);
  EXPECT_NE(err.find("device shell refused: touch " + canary), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(canary));
}

TEST(DeviceShell, EnvironmentFileRecordsCommandsOfChildProcesses) {
  TempDir dir;
  std::string log = dir.path + "/shell.log", canary = dir.path + "/ran";
  setenv("QN_DEVICE_SHELL_LOG", log.c_str(), 1);
  // Shell now reports success and writes the command down, but touch must still not run; the
  // missing canary proves it at the end.
  EXPECT_EQ(device::Shell(("touch " + canary).c_str()), 0);
  EXPECT_EQ(device::Shell("/system/bin/stop gsm0710d"), 0);
  unsetenv("QN_DEVICE_SHELL_LOG");
  std::ifstream in(log);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "touch " + canary + "\n/system/bin/stop gsm0710d\n");
  EXPECT_FALSE(std::filesystem::exists(canary));
}

TEST(DeviceSeams, IoctlAndRebootAreRefusedByDefault) {
  testing::internal::CaptureStderr();
  int fd = open("/dev/null", O_RDONLY);
  // Cleared first, so that the value checked after the call must come from the call.
  errno = 0;
  EXPECT_EQ(device::Ioctl(fd, 0x4004700d, nullptr), -1);
  EXPECT_EQ(errno, ENOTTY);
  close(fd);
  errno = 0;
  EXPECT_EQ(device::Reboot(0x4321FEDC), -1);
  EXPECT_EQ(errno, EPERM);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("device reboot refused: command 0x4321fedc"), std::string::npos) << err;
}

TEST(DeviceSeams, TraceKeepsOneOrderAndRunsScriptedEffects) {
  testkit::TestRoot root;
  testkit::SeamTrace trace;
  trace.SetShellStatus(256);
  trace.SetShellStatus("reboot recovery", 3);
  trace.OnShell("echo 1 > /sys/x", [&] { root.MakeNode("/sys/x", "1\n"); });
  trace.OnSleep([&](unsigned long long us) { trace.Note("slept " + std::to_string(us)); });
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(device::Shell("echo 1 > /sys/x"), 256);
  EXPECT_EQ(device::Shell("reboot recovery"), 3);
  device::SleepSeconds(2);
  device::SleepMicros(100000);
  EXPECT_EQ(device::Ioctl(3, 0x10, nullptr), 0);
  device::Sync();
  const int file = open(root.At("/sys/x").c_str(), O_WRONLY);
  ASSERT_GE(file, 0);
  EXPECT_EQ(device::Fsync(file), 0);  // the real flush
  trace.FailFsync(EIO);
  errno = 0;
  EXPECT_EQ(device::Fsync(file), -1);
  EXPECT_EQ(errno, EIO);
  close(file);
  EXPECT_EQ(device::Reboot(0x01234567), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  std::vector<std::string> want = {"shell: echo 1 > /sys/x", "shell: reboot recovery", "sleep: 2000000", "slept 2000000",
                                   "sleep: 100000", "slept 100000", "ioctl: 0x10", "sync", "fsync", "fsync",
                                   "reboot: 0x1234567"};
  EXPECT_EQ(trace.Events(), want);
  EXPECT_EQ(root.Read("/sys/x"), "1\n");
}

TEST(DeviceSeams, EnvironmentFileRecordsWaitsOfChildProcesses) {
  TempDir dir;
  std::string log = dir.path + "/sleep.log";
  setenv("QN_DEVICE_SLEEP_LOG", log.c_str(), 1);
  auto t0 = std::chrono::steady_clock::now();
  device::SleepSeconds(5);
  device::SleepMicros(200000);
  unsetenv("QN_DEVICE_SLEEP_LOG");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  std::ifstream in(log);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "sleep 5000000\nsleep 200000\n");
}

TEST(DeviceSeams, RealSleepWaitsWithoutAHandler) {
  auto t0 = std::chrono::steady_clock::now();
  device::SleepMicros(20000);
  // Only a lower bound is tested, because the scheduler may wake the thread late.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(20));
}

// A file's flush is the real fsync until a test replaces it: a pipe,
// which has no storage, refuses it.
TEST(DeviceSeams, FileFlushIsRealUnlessReplaced) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  errno = 0;
  EXPECT_EQ(device::Fsync(fds[1]), -1);
  EXPECT_EQ(errno, EINVAL);
  device::SetFsyncHandler([](int) { return 0; });
  EXPECT_EQ(device::Fsync(fds[1]), 0);
  device::SetFsyncHandler(nullptr);
  EXPECT_EQ(device::Fsync(fds[1]), -1);
  close(fds[0]);
  close(fds[1]);
}

// Pipe, poll and thread start are the real calls until a test replaces
// them, and again once it has put an empty handler back.
TEST(DeviceSeams, PipePollAndThreadAreRealUnlessReplaced) {
  int fds[2];
  ASSERT_EQ(device::Pipe(fds, O_CLOEXEC), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  pollfd p = {fds[0], POLLIN, 0};
  EXPECT_EQ(device::Poll(&p, 1, 1000), 1);
  pthread_t thread;
  // Static, so that the lambda can use it without a capture; a lambda with captures would not
  // convert to the plain function pointer.
  static int ran = 0;
  ASSERT_EQ(device::StartThread(&thread, [](void*) -> void* { ran = 1; return nullptr; }, nullptr), 0);
  pthread_join(thread, nullptr);
  EXPECT_EQ(ran, 1);

  device::SetPipeHandler([](int*, int) {
    errno = EMFILE;
    return -1;
  });
  device::SetPollHandler([](pollfd*, nfds_t, int) {
    errno = ENOMEM;
    return -1;
  });
  // The error is the return value itself, as with pthread_create, so errno is not set as in the
  // two handlers above.
  device::SetThreadHandler([](pthread_t*, void* (*)(void*), void*) { return EAGAIN; });
  int more[2];
  errno = 0;
  EXPECT_EQ(device::Pipe(more, 0), -1);
  EXPECT_EQ(errno, EMFILE);
  EXPECT_EQ(device::Poll(&p, 1, 1000), -1);
  EXPECT_EQ(device::StartThread(&thread, [](void*) -> void* { return nullptr; }, nullptr), EAGAIN);

  device::SetPipeHandler(nullptr);
  device::SetPollHandler(nullptr);
  device::SetThreadHandler(nullptr);
  // The byte written at the start was not read, so the real poll finds it again; the replaced one
  // would have returned -1.
  EXPECT_EQ(device::Poll(&p, 1, 1000), 1);
  close(fds[0]);
  close(fds[1]);
}
