// Steps over nodes that never open or never end: a FIFO that nothing else
// opens, and an endless device (/dev/zero), in place of each kind of node
// a step reads or writes (key device, node read, node write, table read
// line by line, tool result file, and the files a step makes or writes:
// calibration file, camera picture, recovery command). Each case runs in a
// child process that is ended once it outlives its bound, so a step that
// never returns fails its own case instead of holding the run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>

#include "BoundedChild.h"
#include "NodeIo.h"
#include "SeamTrace.h"
#include "TestRoot.h"
#include "Varnoc.h"
#include "Wifi.h"

extern "C" {
int ft_cit_bt_search(char* out);
int ft_cit_bt_read_addr(char* out);
int ft_cit_camera_detect_picture(void);
}

namespace {

// A step that returns at all does so within milliseconds; the key tests'
// five seconds pass through the sleep seam.
constexpr int kBoundMs = 5000;
constexpr int kAnyValue = INT_MIN;

enum class Node { kFifo, kEndless };

// Until the reader has written the key result (bounded).
void WaitWritten(const int* result) {
  for (int i = 0; i < kBoundMs && __atomic_load_n(result, __ATOMIC_SEQ_CST) == -1; ++i) usleep(1000);
}

// Runs the step in a child process whose working folder is the test root
// (for the steps' relative paths), and waits for it at most the bound. The
// answer's more numbers are the key result and the key tests' looks (the
// sleeps); when `readerWrites`, each look waits until the reader has
// written its result.
bounded::Outcome RunBounded(const testkit::TestRoot& root, testkit::SeamTrace& trace,
                            const std::function<int(int*)>& step, bool readerWrites) {
  return bounded::Run(
      root.Dir() + "/stdout", [&] { return chdir(root.Dir().c_str()) == 0; },
      [&]() -> bounded::Answer {
        trace.Clear();
        int value = -1;
        if (readerWrites) trace.OnSleep([&value](unsigned long long) { WaitWritten(&value); });
        const int ret = step(&value);
        return {ret, value, static_cast<int>(trace.Sleeps().size())};
      },
      kBoundMs);
}

struct Case {
  const char* what;
  const char* node;  // fixed path of the node in question
  Node kind;
  std::function<int(int*)> step;
  int ret;
  int looks;
  const char* line;   // in standard output
  int value = kAnyValue;
};

int ReadNode(const char* path) {
  char buffer[256];
  return ft_read_node(path, buffer);
}

template <int (*Step)(char*)>
int IntoBuffer(int*) {
  char buffer[4096] = {};
  return Step(buffer);
}

int OpenTouchEvents(int*) {
  const int ret = evt_open();
  evt_close();
  return ret;
}

int FindKeypads(int*) {
  const int ret = ev_init();
  ev_exit();
  return ret;
}

// More than a pipe holds.
int PushLargeChunk(int*) {
  static const std::string chunk(256 * 1024, 'c');
  return atheros_wifi_push_file(nullptr, nullptr, chunk.data(), 1, static_cast<int>(chunk.size()), 0);
}

}  // namespace

TEST(EndlessNodes, EveryStepReturnsWithinItsBound) {
  using N = Node;
  const char* kCharge = "/sys/class/power_supply/battery/chg_switcher";
  const char* kBtSearch = "/data/ft_bt_search.txt";
  const char* kBtDev = "/data/ft_temp.txt";
  const char* kSsid = "/system/lib/modules/ath6kl/ath_ssid_temp.txt";
  const char* kVersion = "/system/wifi/brcm_ver_temp.txt";
  const char* kCalibration = "/persist/bdata.bin";
  const char* kPicture = "/data/ftcamera.jpg";
  const char* kCommand = "/cache/recovery/command";  // the shell's rm does not run
  const Case cases[] = {
      // Key tests: five looks, then the reader is stopped, whatever it waits on.
      {"key test", "/dev/input/event1", N::kFifo, ft_cit_key_get_value, -1, 5, "ft_cit_key_get_value::-1\n", -1},
      {"key test", "/dev/input/event1", N::kEndless, ft_cit_key_get_value, -1, 1, "code == ev.code success\n", 0},
      {"headset key test", "/dev/input/event6", N::kFifo, ft_cit_headset_key_get_value, -1, 5, "", -1},
      {"headset key test", "/dev/input/event6", N::kEndless, ft_cit_headset_key_get_value, -1, 1, "", 0},
      // Node reads: a FIFO without a writer reads as empty.
      {"node read", "/sys/class/x/value", N::kFifo, [](int*) { return ReadNode("/sys/class/x/value"); }, -1, 0,
       "/sys/class/x/value, read failed! Errno = 0\n"},
      {"node read", "/sys/class/x/value", N::kEndless, [](int*) { return ReadNode("/sys/class/x/value"); }, 128, 0,
       ""},
      {"touch verdict", "/sys/android_touch/diag", N::kFifo, [](int*) { return touch_matrix_test(); }, -1, 0,
       "sys/android_touch/diag, read failed!\n"},
      {"touch verdict", "/sys/android_touch/diag", N::kEndless, [](int*) { return touch_matrix_test(); }, -1, 0,
       "touch_matrix_test\n"},
      {"touch data", "/sys/android_touch/diag", N::kFifo, IntoBuffer<get_touchScreen_data>, 0, 0, ""},
      {"touch data", "/sys/android_touch/diag", N::kEndless, IntoBuffer<get_touchScreen_data>, 1, 0, ""},
      {"touch events", "/dev/input/event0", N::kFifo, OpenTouchEvents, 1, 0, ""},
      {"touch events", "/dev/input/event0", N::kEndless, OpenTouchEvents, 1, 0, ""},
      {"keypad name", "/sys/class/input/input0/name", N::kFifo, FindKeypads, -1, 0, "ev_count = 0\n"},
      {"keypad name", "/sys/class/input/input0/name", N::kEndless, FindKeypads, -1, 0, "ev_count = 0\n"},
      // Node writes: a FIFO without a reader refuses the open.
      {"node write", "/sys/w", N::kFifo, [](int*) { return ft_write_node("/sys/w", "1"); }, -1, 0,
       "/sys/w, open to write failed! Errno = 6\n"},
      {"node write", "/sys/w", N::kEndless, [](int*) { return ft_write_node("/sys/w", "1"); }, 0, 0,
       "ft write: 1\n"},
      {"number write", "/sys/w", N::kFifo, [](int*) { return ft_write_node_int("/sys/w", 7); }, -1, 0,
       "/sys/w, open to write failed! Errno = 6\n"},
      {"number write", "/sys/w", N::kEndless, [](int*) { return ft_write_node_int("/sys/w", 7); }, 0, 0,
       "ft write: 7\n"},
      {"charge switch", kCharge, N::kFifo, [](int*) { return ft_cit_disable_charge(1); }, -1, 0, ""},
      {"charge switch", kCharge, N::kEndless, [](int*) { return ft_cit_disable_charge(1); }, 0, 0, ""},
      // The partition table, read line by line.
      {"card status", "/proc/partitions", N::kFifo, IntoBuffer<ft_cit_sd_get_status>, -1, 0, "NO Card!\n"},
      {"card status", "/proc/partitions", N::kEndless, IntoBuffer<ft_cit_sd_get_status>, -1, 0, "NO Card!\n"},
      {"card presence", "/proc/partitions", N::kFifo, [](int*) { return ft_cit_mmc_detect(); }, 0, 0, ""},
      {"card presence", "/proc/partitions", N::kEndless, [](int*) { return ft_cit_mmc_detect(); }, -1, 0, ""},
      // Result files of the tools.
      {"Bluetooth search", kBtSearch, N::kFifo, IntoBuffer<ft_cit_bt_search>, 0, 0, "bt_search: .\n"},
      {"Bluetooth search", kBtSearch, N::kEndless, IntoBuffer<ft_cit_bt_search>, 0, 0, "fp_read_latter\n"},
      {"Bluetooth address", kBtDev, N::kFifo, IntoBuffer<ft_cit_bt_read_addr>, 0, 0, "fp_read_latter\n"},
      {"Bluetooth address", kBtDev, N::kEndless, IntoBuffer<ft_cit_bt_read_addr>, 0, 0, "fp_read_latter\n"},
      {"Wi-Fi scan", kSsid, N::kFifo, IntoBuffer<atheros_wifi_scan_ssid>, 0, 0, ""},
      {"Wi-Fi scan", kSsid, N::kEndless, IntoBuffer<atheros_wifi_scan_ssid>, 0, 0, ""},
      {"Wi-Fi version", kVersion, N::kFifo, IntoBuffer<broadcomm_wifi_get_version>, 0, 0, ""},
      {"Wi-Fi version", kVersion, N::kEndless, IntoBuffer<broadcomm_wifi_get_version>, 0, 0, ""},
      // Files a step makes or writes: neither a FIFO nor a device keeps what
      // is written, and a FIFO's open waits for no peer.
      {"Wi-Fi push", kCalibration, N::kFifo, PushLargeChunk, 0, 0, "data length=262144, ret=0:\n"},
      {"Wi-Fi push", kCalibration, N::kEndless, PushLargeChunk, 0, 0, "data length=262144, ret=0:\n"},
      {"camera picture", kPicture, N::kFifo, [](int*) { return ft_cit_camera_detect_picture(); }, 0, 0,
       "open success!\n"},
      {"camera picture", kPicture, N::kEndless, [](int*) { return ft_cit_camera_detect_picture(); }, 0, 0,
       "open success!\n"},
      {"recovery command", kCommand, N::kFifo, [](int*) { return ft_cit_recover(); }, -1, 0, ""},
      {"recovery command", kCommand, N::kEndless, [](int*) { return ft_cit_recover(); }, -1, 0, ""},
  };
  if (access("/dev/zero", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/zero";
  for (const auto& c : cases) {
    const std::string what = std::string(c.what) + (c.kind == Node::kFifo ? " on a FIFO" : " on an endless node");
    testkit::TestRoot root;
    testkit::SeamTrace trace;  // no command runs, no sleep waits
    root.MakeNode(c.node);     // its folders
    std::remove(root.At(c.node).c_str());
    if (c.kind == Node::kFifo) {
      ASSERT_EQ(mkfifo(root.At(c.node).c_str(), 0600), 0) << what;
    } else {
      root.Symlink(c.node, "/dev/zero");
    }
    const bounded::Outcome o = RunBounded(root, trace, c.step, c.value != kAnyValue && c.value != -1);
    if (!o.returned) {
      ADD_FAILURE() << what << ": " << (o.skipped ? "no working folder" : o.failure);
      continue;
    }
    EXPECT_EQ(o.ret, c.ret) << what;
    EXPECT_EQ(o.more[1], c.looks) << what;
    if (c.value != kAnyValue) {
      EXPECT_EQ(o.more[0], c.value) << what;
    }
    EXPECT_NE(o.out.find(c.line), std::string::npos) << what << ": " << o.out;
  }
}
