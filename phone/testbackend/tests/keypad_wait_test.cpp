// The keypad layer's wait over devices that are gone: a terminal whose
// other end is closed (either end of it) and a file at its end can never
// be read again. Each wait runs in a child process with a deadline, so a
// wait that spins or hangs fails its own case.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/input.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "BoundedChild.h"
#include "EventFiles.h"
#include "SeamTrace.h"
#include "TestRoot.h"
#include "Varnoc.h"

namespace {

constexpr int kBoundMs = 5000;
constexpr int kSetUpFailed = -99;
constexpr char kGone[] = "/dev/input/event0";

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::set<int> OpenDescriptors() {
  std::set<int> fds;
  for (int fd = 0; fd < 1024; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) fds.insert(fd);
  }
  return fds;
}

// State of the child that sets its gone device up.
int g_terminal = -1;       // the child's own end of a terminal
std::set<int> g_beforeInit;  // descriptors open before ev_init

// A device put at kGone before ev_init (false: it cannot be made here) and
// taken away after it.
struct GoneDevice {
  const char* what;
  std::function<bool(const testkit::TestRoot&)> place;
  std::function<bool()> takeAway;
};

const GoneDevice kGoneDevices[] = {
    {"terminal whose master is closed",
     [](const testkit::TestRoot& root) {
       g_terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
       if (g_terminal < 0 || grantpt(g_terminal) != 0 || unlockpt(g_terminal) != 0) return false;
       root.Symlink(kGone, ptsname(g_terminal));
       return true;
     },
     [] { return close(g_terminal) == 0; }},
    {"terminal master whose terminal is closed",
     [](const testkit::TestRoot& root) {
       if (access("/dev/ptmx", R_OK | W_OK) != 0) return false;
       root.Symlink(kGone, "/dev/ptmx");
       g_beforeInit = OpenDescriptors();
       return true;
     },
     [] {
       // The master ev_init opened: the one new descriptor that has a terminal number.
       for (int fd : OpenDescriptors()) {
         unsigned number = 0;
         int unlock = 0;
         if (g_beforeInit.count(fd) || ioctl(fd, TIOCGPTN, &number) != 0) continue;
         if (ioctl(fd, TIOCSPTLCK, &unlock) != 0) return false;
         const int terminal = open(("/dev/pts/" + std::to_string(number)).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
         return terminal >= 0 && close(terminal) == 0;
       }
       return false;
     }},
    {"file at its end",
     [](const testkit::TestRoot& root) {
       root.MakeNode(kGone, "");
       return true;
     },
     [] { return true; }},
};

}  // namespace

// Alone, the gone device ends the wait with -1; beside a working device it
// leaves the wait, which goes on (asleep, not spinning) until the working
// one has an event.
TEST(KeypadWait, DeviceThatIsGoneLeavesTheWait) {
  std::string notMade;
  for (const auto& gone : kGoneDevices) {
    for (const bool another : {false, true}) {
      const std::string what = std::string(gone.what) + (another ? ", beside a working device" : ", alone");
      testkit::TestRoot root;
      testkit::SeamTrace trace;
      root.MakeNode("/sys/class/input/input0/name", "surf_keypad\n");
      std::unique_ptr<EventFifo> working;
      if (another) {
        root.MakeNode("/sys/class/input/input1/name", "7k_handset\n");
        working = std::make_unique<EventFifo>(root, "/dev/input/event1");
        ASSERT_TRUE(working->Ok()) << what;
      }
      bool slept = false;
      const auto o = bounded::Run(
          root.Dir() + "/stdout", [&] { return gone.place(root); },
          [&] {
            if (ev_init() != 0 || !gone.takeAway()) return kSetUpFailed;
            input_event ev{};
            const int ret = ev_get(&ev, 0);
            return ret == 0 ? ev.code : ret;
          },
          kBoundMs,
          [&](pid_t child) {
            if (!working) return;
            slept = bounded::WaitFor([&] { return bounded::SleepsInPoll(child); }, kBoundMs);
            working->Send({{KEY_POWER, 1}});
          });
      if (o.skipped) {
        notMade += " [" + what + "]";
        continue;
      }
      if (!o.returned || o.ret == kSetUpFailed) {
        ADD_FAILURE() << what << ": " << (o.returned ? "no gone device" : o.failure);
        continue;
      }
      if (working) {
        EXPECT_TRUE(slept) << what << ": the wait never slept";
        EXPECT_EQ(o.ret, KEY_POWER) << what;
        EXPECT_EQ(Count(o.out, "\nGet a Key event!\n"), 2) << what;
      } else {
        EXPECT_EQ(o.ret, -1) << what;
        EXPECT_EQ(Count(o.out, "\nGet a Key event!\n"), 1) << what;
      }
    }
  }
  if (!notMade.empty()) GTEST_SKIP() << "cannot be made here:" << notMade;
}
