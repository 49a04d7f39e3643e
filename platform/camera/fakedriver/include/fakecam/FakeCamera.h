// A fake camera driver: it answers the console's device seam
// (videodev/VideoDevice.h) on this machine, which has no video device.
// Nodes "/dev/video<n>" are configured per node (present or absent,
// capabilities, the formats it lists, control answers and values, the zoom
// range, the events a zoom step sends, the raw size it writes into the
// dimension record); any request kind can fail at its n-th use. Buffers are
// real memory: memory-mapped buffers are shared memory files, user-pointer
// buffers are checked against the room the format needs, and streaming on
// writes a frame into every queued buffer.
//
// Every request is logged with its decoded arguments, in order. In process
// the log is read with TakeLog(); for a child process QN_FAKE_CAMERA names a
// configuration file (the language of Configure) and QN_FAKE_CAMERA_LOG a
// file the lines are appended to, ending at exit with "end: ..." telling
// whether everything opened was closed and everything mapped unmapped.
#pragma once

#include <linux/videodev2.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

namespace fakecam {

struct FakeControl {
  int query_error = 0;  // errno of VIDIOC_QUERYCTRL, 0 to answer
  bool disabled = false;
  int32_t minimum = 0;
  int32_t maximum = 255;
  int32_t step = 1;
  int32_t default_value = 0;
  int32_t value = 0;  // what VIDIOC_G_CTRL reads; VIDIOC_S_CTRL writes it
  int get_error = 0;
  int set_error = 0;
};

struct EventWords {
  uint32_t word0;
  uint32_t word1;
};

struct NodeSpec {
  uint32_t capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE | V4L2_CAP_STREAMING;
  std::vector<uint32_t> formats = {V4L2_PIX_FMT_NV21, V4L2_PIX_FMT_YUV420M, V4L2_PIX_FMT_NV61,
                                   V4L2_PIX_FMT_SBGGR10};
  std::map<uint32_t, FakeControl> controls;  // ids not listed answer FakeControl{}
  // Sent to every handle subscribed to the camera event after each zoom set.
  std::vector<EventWords> zoom_events = {{1, 0}};
  uint16_t raw_width = 1280;
  uint16_t raw_height = 960;
};

// Back to no nodes, no failures, an empty log.
void Reset();
// "/dev/video<number>" is present from now on, with the default zoom range
// 0..60 in steps of 10.
NodeSpec& AddNode(int number);
// The nth request of the kind fails with the error (nth 0: every one). Kinds
// are request names ("VIDIOC_QBUF") and "open", "mmap", "poll".
void FailRequest(const std::string& kind, int nth, int error);
// Lines of the configuration language, one setting each:
//   node N                      the node that the lines below describe
//   caps capture mplane streaming | none
//   formats NV21 YM12 ...        the formats VIDIOC_ENUM_FMT lists, in order
//   control NAME [min N] [max N] [step N] [default N] [value N]
//                [query ERR] [get ERR] [set ERR] [disabled]
//   zoom-events W0,W1 ... | none
//   raw WIDTH HEIGHT
//   fail KIND NTH ERR
// NAME is a control such as BRIGHTNESS or PRIVATE+6; ERR a name like EINVAL.
// Throws std::invalid_argument on a line it does not know.
void Configure(const std::string& text);

std::vector<std::string> TakeLog();
// What is still open or mapped ("" when nothing).
std::string Leftovers();
// The private commands received, each the 20-byte record then its payload.
struct CommandSeen {
  std::vector<uint8_t> record;
  std::vector<uint8_t> payload;
};
std::vector<CommandSeen> TakeCommands();

}  // namespace fakecam
