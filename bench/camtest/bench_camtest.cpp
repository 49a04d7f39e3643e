// Speed of the camera console against the fake camera driver (32-bit
// build), each beside a bare loop of the same driver requests issued
// directly:
//   (a) one preview restart: stream off, stop, start, stream on;
//   (b) 1,000 menu inputs through the console's menu loop, the one-second
//       pause at zero.
// Prints the time per restart and per input, the ratios and the peak
// memory; the target is within 2x of the bare requests.
// Usage: bench_camtest [--rounds N]
#include <camrecords/CameraRecords.h>
#include <device/Sleep.h>
#include <fakecam/FakeCamera.h>
#include <fcntl.h>
#include <oemcamera/OemCamera.h>
#include <standin/OemCamera.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <videodev/VideoDevice.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "ConsoleState.h"
#include "Controls.h"
#include "Formats.h"
#include "MenuLoop.h"
#include "Streams.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

FILE* g_report = stdout;

long PeakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// The driver's log is not wanted here; both loops drop it alike.
void DropLogs() {
  fakecam::TakeLog();
  fakecam::TakeCommands();
  standin::TakeOemCameraCalls();
}

int Request(int fd, unsigned long request, void* arg) { return vdev_ioctl(fd, request, arg); }

void SetControl(int fd, uint32_t id, int32_t value) {
  v4l2_control c{id, value};
  Request(fd, VIDIOC_S_CTRL, &c);
}

// The driver requests of one restart, issued directly: the same streams,
// formats, buffers and mappings, without the console around them.
struct BareStream {
  int fd = -1;
  v4l2_plane planes[4][2] = {};
  void* address[4][2] = {};

  v4l2_buffer Buffer(uint32_t index) {
    v4l2_buffer b{};
    b.index = index;
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE;
    b.memory = V4L2_MEMORY_MMAP;
    b.length = 2;
    b.m.planes = planes[index];
    return b;
  }
};

void BareOpen(BareStream& s, int mode, DimensionRecord& dim) {
  s.fd = vdev_open("/dev/video0", O_RDWR | O_NONBLOCK);
  v4l2_streamparm parm{};
  parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE;
  parm.parm.capture.extendedmode = static_cast<uint32_t>(mode);
  Request(s.fd, VIDIOC_S_PARM, &parm);
  SetControl(s.fd, CAMERA_CID_STREAM_MODE, mode);
  camera_command_record command{CAMERA_COMMAND_DIMENSION, sizeof dim, camera_address(&dim), 0, 1000, 0};
  SetControl(s.fd, CAMERA_CID_COMMAND, static_cast<int32_t>(camera_address(&command)));
  v4l2_format f{};
  f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE;
  f.fmt.pix_mp = {};
  f.fmt.pix_mp.width = 800;
  f.fmt.pix_mp.height = 480;
  f.fmt.pix_mp.pixelformat = V4L2_PIX_FMT_NV21;
  f.fmt.pix_mp.num_planes = 2;
  Request(s.fd, VIDIOC_S_FMT, &f);
  v4l2_requestbuffers r{};
  r.count = 4;
  r.type = V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE;
  r.memory = V4L2_MEMORY_MMAP;
  Request(s.fd, VIDIOC_REQBUFS, &r);
  for (uint32_t i = 0; i < 4; ++i) {
    v4l2_buffer b = s.Buffer(i);
    Request(s.fd, VIDIOC_QUERYBUF, &b);
    for (int p = 0; p < 2; ++p)
      s.address[i][p] = vdev_mmap(nullptr, s.planes[i][p].length, PROT_READ | PROT_WRITE, MAP_SHARED, s.fd,
                                  s.planes[i][p].m.mem_offset);
  }
}

void BareQueue(BareStream& s) {
  for (uint32_t i = 0; i < 3; ++i) {
    v4l2_buffer b = s.Buffer(i);
    for (int p = 0; p < 2; ++p) s.planes[i][p].bytesused = s.planes[i][p].length;
    Request(s.fd, VIDIOC_QBUF, &b);
  }
}

void BareClose(BareStream& s) {
  v4l2_requestbuffers r{};
  r.type = V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE;
  r.memory = V4L2_MEMORY_MMAP;
  Request(s.fd, VIDIOC_REQBUFS, &r);
  for (int i = 0; i < 4; ++i)
    for (int p = 0; p < 2; ++p) vdev_munmap(s.address[i][p], s.planes[i][p].length);
}

void BareStart(BareStream& preview, BareStream& video, DimensionRecord& dim) {
  BareOpen(preview, 1, dim);
  BareOpen(video, 2, dim);
  BareQueue(preview);
  BareQueue(video);
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE;
  Request(preview.fd, VIDIOC_STREAMON, &type);
}

void BareStop(BareStream& preview, BareStream& video) {
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE;
  Request(preview.fd, VIDIOC_STREAMOFF, &type);
  BareClose(preview);
  BareClose(video);
  vdev_close(video.fd);
  vdev_close(preview.fd);
}

// One cycle of ten menu inputs, and the driver requests they cause.
const char kCycle[] = "h\na\nh\nb\nx\nw\no\np\nc\nc\n";
const int kInputsPerCycle = 10;
// A run of inputs is short: more of them give a steady median.
const int kInputRounds = 5;

void BareCycle(int fd) {
  for (int up = 1; up >= 0; --up) {
    v4l2_queryctrl q{};
    q.id = V4L2_CID_BRIGHTNESS;
    Request(fd, VIDIOC_QUERYCTRL, &q);
    SetControl(fd, V4L2_CID_BRIGHTNESS, up ? 4 : 3);
  }
  SetControl(fd, CAMERA_CID_LED_MODE, 1);
  SetControl(fd, CAMERA_CID_STROBE_FLASH, 1);
  SetControl(fd, V4L2_CID_POWER_LINE_FREQUENCY, 2);
  SetControl(fd, CAMERA_CID_EFFECT, 1);
  SetControl(fd, V4L2_CID_WHITE_BALANCE_TEMPERATURE, 6500);
}

// Restarts of the preview, the console's and the bare ones: seconds each,
// and the peak memory after the first bare and the first console loop.
void BenchRestart(int rounds, double* console, double* bare, long* bare_peak, long* console_peak) {
  const int n = 200;
  std::vector<double> ours, plain;
  DimensionRecord dim{};
  for (int r = 0; r < rounds; ++r) {
    BareStream preview, video;
    BareStart(preview, video, dim);
    plain.push_back(Seconds([&] {
                      for (int i = 0; i < n; ++i) {
                        BareStop(preview, video);
                        BareStart(preview, video, dim);
                        DropLogs();
                      }
                    }) /
                    n);
    BareStop(preview, video);
    if (r == 0) *bare_peak = PeakKiB();

    start_preview();
    stream_on();
    ours.push_back(Seconds([&] {
                     for (int i = 0; i < n; ++i) {
                       stream_off();
                       stop_preview();
                       start_preview();
                       stream_on();
                       DropLogs();
                     }
                   }) /
                   n);
    stream_off();
    stop_preview();
    DropLogs();
    if (r == 0) *console_peak = PeakKiB();
  }
  *console = Median(ours);
  *bare = Median(plain);
}

// Seconds of one run of the menu loop on the input (standard input from a
// file, the menus to /dev/null), the preview's start and stop included.
double MenuRun(const std::string& input) {
  char path[] = "/tmp/bench-camtest-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0 || write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) exit(1);
  close(fd);
  if (!freopen(path, "r", stdin) || !freopen("/dev/null", "w", stdout)) exit(1);
  control_levels = ControlLevels{};
  double seconds = Seconds([] { run_streaming_cycles(); });
  unlink(path);
  DropLogs();
  return seconds;
}

// 1,000 inputs through the menu loop: a run with them less a run with none,
// so the preview's start and stop around them drop out.
void BenchInputs(int rounds, double* console, double* bare) {
  const int cycles = 100, inputs = cycles * kInputsPerCycle;
  std::string input;
  for (int i = 0; i < cycles; ++i) input += kCycle;
  std::vector<double> ours, plain;
  for (int r = 0; r < rounds; ++r) {
    int preview = vdev_open("/dev/video0", O_RDWR | O_NONBLOCK);
    plain.push_back(Seconds([&] {
                      for (int i = 0; i < cycles; ++i) {
                        BareCycle(preview);
                        if (i % 10 == 9) DropLogs();
                      }
                    }) /
                    inputs);
    vdev_close(preview);
    DropLogs();
    double with = MenuRun(input + "a\n"), without = MenuRun("a\n");
    ours.push_back((with - without) / inputs);
  }
  *console = Median(ours);
  *bare = Median(plain);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, atoi(argv[++i]));
    } else {
      fprintf(stderr, "usage: bench_camtest [--rounds N]\n");
      return 2;
    }
  }
  // The report keeps the real standard output; the menus go to /dev/null.
  g_report = fdopen(dup(1), "w");
  device::SetSleepHandler([](unsigned long long) {});
  fakecam::Reset();
  fakecam::AddNode(0);
  snprintf(camera_device.path, sizeof camera_device.path, "/dev/video0");
  eventfd = vdev_open(camera_device.path, O_RDWR | O_NONBLOCK);
  v4l2_event_subscription s{};
  s.type = CAMERA_EVENT;
  vdev_ioctl(eventfd, VIDIOC_SUBSCRIBE_EVENT, &s);
  enum_formats(eventfd);

  double restart = 0, bare_restart = 0, input = 0, bare_input = 0;
  long bare_peak = 0, console_peak = 0;
  BenchRestart(rounds, &restart, &bare_restart, &bare_peak, &console_peak);
  BenchInputs(kInputRounds * rounds, &input, &bare_input);
  long after_inputs = PeakKiB();
  const bool clean = fakecam::Leftovers() == "#1 open" && standin::OemCameraBuffersLive() == 0;

  FILE* r = g_report;
  fprintf(r, "Preview restart against the fake driver (median of %d, 200 restarts each)\n", rounds);
  fprintf(r, "  console             %9.1f us\n", restart * 1e6);
  fprintf(r, "  bare requests       %9.1f us\n", bare_restart * 1e6);
  fprintf(r, "  ratio               %9.2f  (target <= 2.00) %s\n", restart / bare_restart,
          restart <= 2 * bare_restart ? "met" : "NOT MET");
  fprintf(r, "\n1,000 menu inputs, pause at zero (median of %d runs)\n", kInputRounds * rounds);
  fprintf(r, "  console per input   %9.2f us\n", input * 1e6);
  fprintf(r, "  bare requests       %9.2f us\n", bare_input * 1e6);
  fprintf(r, "  ratio               %9.2f  (target <= 2.00) %s\n", input / bare_input,
          input <= 2 * bare_input ? "met" : "NOT MET");
  fprintf(r, "\nPeak memory (resident): %ld KiB after the bare restarts, %ld KiB after the console's,\n"
             "  %ld KiB after the inputs\n", bare_peak, console_peak, after_inputs);
  fprintf(r, "Everything released afterwards: %s\n", clean ? "yes" : "NO");
  fflush(r);
  return clean ? 0 : 1;
}
