// Buffers, formats and the preview against the fake driver and the
// stand-in camera library.
#include <errno.h>
#include <oemcamera/OemCamera.h>
#include <standin/OemCamera.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CameraFixture.h"
#include "ConsoleState.h"
#include "Controls.h"
#include "Formats.h"
#include "Streams.h"

using Lines = std::vector<std::string>;

namespace {

struct Options {
  const char* name;
  uint32_t memory;
  uint32_t type;
  bool yv12;  // -f
  // Preview, then video: the format sent, and what each queued buffer says.
  const char* preview_format;
  const char* video_format;
  const char* preview_queued;
  const char* video_queued;
};

void PrintTo(const Options& o, std::ostream* os) { *os << o.name; }

const Options kOptionSets[] = {
    {"none", V4L2_MEMORY_MMAP, V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE, false, "type=9 800x480 NV21 planes=2",
     "type=9 800x480 NV21 planes=2", "bytesused=384000,192000", "bytesused=384000,192000"},
    {"s", V4L2_MEMORY_MMAP, V4L2_BUF_TYPE_VIDEO_CAPTURE, false, "type=1 800x480 NV21", "type=1 800x480 NV21",
     "bytesused=0", "bytesused=0"},
    {"u", V4L2_MEMORY_USERPTR, V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE, false, "type=9 800x480 NV21 planes=2",
     "type=9 800x480 NV21 planes=2", "userptr lengths=384000,192000 bytesused=384000,192000",
     "userptr lengths=384000,192000 bytesused=384000,192000"},
    // Three planes for both streams; the video stream's table is the
    // three-plane one too.
    {"f", V4L2_MEMORY_MMAP, V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE, true, "type=9 800x480 YM12 planes=3",
     "type=9 800x480 NV21 planes=3", "bytesused=384000,96000,96000", "bytesused=384000,96000,96000"},
    {"s_u", V4L2_MEMORY_USERPTR, V4L2_BUF_TYPE_VIDEO_CAPTURE, false, "type=1 800x480 NV21", "type=1 800x480 NV21",
     "userptr lengths=576000 bytesused=0", "userptr lengths=576000 bytesused=0"},
    // The video stream's third plane keeps the length the driver reported.
    {"f_u", V4L2_MEMORY_USERPTR, V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE, true, "type=9 800x480 YM12 planes=3",
     "type=9 800x480 NV21 planes=3", "userptr lengths=384000,96000,96000 bytesused=384000,96000,96000",
     "userptr lengths=384000,192000,96000 bytesused=384000,192000,0"},
};

void Use(const Options& o) {
  console_settings.memory_type = o.memory;
  console_settings.buffer_type = o.type;
  if (o.yv12) {
    console_settings.preview_format = V4L2_PIX_FMT_YUV420M;
    console_settings.preview_layout = 5;
  }
}

Lines Having(const Lines& lines, const std::string& text) {
  Lines out;
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) out.push_back(l);
  return out;
}

void Put16(std::vector<uint8_t>& b, size_t at, unsigned v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The dimension record as the preview sends it for a display size.
std::vector<uint8_t> DimensionBytes(unsigned width, unsigned height, int preview_layout) {
  std::vector<uint8_t> b(400, 0);
  for (size_t at : {0, 8, 12}) {
    Put16(b, at, width);
    Put16(b, at + 2, height);
  }
  for (size_t at : {4, 16}) {
    Put16(b, at, 1280);
    Put16(b, at + 2, 960);
  }
  for (size_t at : {20, 24}) {
    Put16(b, at, 480);
    Put16(b, at + 2, 640);
  }
  Put16(b, 44, static_cast<unsigned>(preview_layout));
  for (size_t at : {48, 52, 56}) Put16(b, at, 1);
  return b;
}

}  // namespace

class PreviewTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    OpenDevice();
    Requests();
  }
  void Stop() {
    stream_off();
    stop_preview();
  }
  // Everything the preview used is given back; the device stays open.
  void ExpectAllReleased() {
    EXPECT_EQ(fakecam::Leftovers(), "#1 open");
    EXPECT_EQ(standin::OemCameraBuffersLive(), 0);
    EXPECT_FALSE(standin::OemCameraThreadsRunning());
  }
};

class PreviewOptionsTest : public PreviewTest, public testing::WithParamInterface<Options> {};

// Format, planes, buffer counts, plane sizes, the three queued entries of
// each stream, and stream-on on the preview stream only.
TEST_P(PreviewOptionsTest, BuffersFollowTheOptions) {
  const Options& o = GetParam();
  Use(o);
  ASSERT_EQ(start_preview(), 0);
  ASSERT_EQ(stream_on(), 0);
  Lines log = Requests();
  const std::string type = std::to_string(o.type), memory = std::to_string(o.memory);
  EXPECT_EQ(Having(log, "VIDIOC_S_FMT"),
            (Lines{std::string("#2 VIDIOC_S_FMT ") + o.preview_format, std::string("#3 VIDIOC_S_FMT ") + o.video_format}));
  EXPECT_EQ(Having(log, "VIDIOC_REQBUFS"), (Lines{"#2 VIDIOC_REQBUFS count=4 type=" + type + " memory=" + memory,
                                                  "#3 VIDIOC_REQBUFS count=4 type=" + type + " memory=" + memory}));
  EXPECT_EQ(Having(log, "VIDIOC_QUERYBUF").size(), 8u);
  Lines queued;
  for (int stream : {2, 3})
    for (int i = 0; i < 3; ++i)
      queued.push_back("#" + std::to_string(stream) + " VIDIOC_QBUF index=" + std::to_string(i) + " " +
                       (stream == 2 ? o.preview_queued : o.video_queued));
  EXPECT_EQ(Having(log, "VIDIOC_QBUF"), queued);
  EXPECT_EQ(Having(log, "VIDIOC_STREAMON"), Lines{"#2 VIDIOC_STREAMON type=" + type});
  EXPECT_TRUE(standin::OemCameraThreadsRunning());
  Stop();
  EXPECT_EQ(Having(Requests(), "VIDIOC_STREAMOFF"), Lines{"#2 VIDIOC_STREAMOFF type=" + type});
  ExpectAllReleased();
}

INSTANTIATE_TEST_SUITE_P(OptionSets, PreviewOptionsTest, testing::ValuesIn(kOptionSets),
                         [](const testing::TestParamInfo<Options>& i) { return std::string(i.param.name); });

TEST_F(PreviewTest, DimensionRecordAndDisplayThreadWords) {
  struct Case {
    int resolution;  // 0: none chosen
    unsigned width, height;
  };
  for (const Case& c : {Case{0, 800, 480}, Case{2, 192, 144}, Case{1, 128, 96}}) {
    SCOPED_TRACE(c.resolution);
    if (c.resolution) {
      ASSERT_EQ(set_resolution(c.resolution), 0);
    }
    ASSERT_EQ(start_preview(), 0);
    auto commands = fakecam::TakeCommands();
    ASSERT_EQ(commands.size(), 2u);  // one on each stream
    for (auto command : commands) {
      std::fill(command.payload.begin() + 36, command.payload.begin() + 40, 0);  // the driver's raw size
      EXPECT_EQ(command.payload, DimensionBytes(c.width, c.height, 1));
    }
    EXPECT_EQ(input_display.width, c.width);
    EXPECT_EQ(input_display.height, c.height);
    EXPECT_EQ(Having(Requests(), "VIDIOC_S_FMT type=9 " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                                     " NV21 planes=2").size(),
              2u);

    DisplayThreadParams p = standin::LastDisplayThreadParams();
    const uint32_t words[14] = {static_cast<uint32_t>(stream_state.preview_fd), 4, 4,
                                camera_address(stream_state.preview_buffers),
                                static_cast<uint32_t>(stream_state.video_fd), 0, 0, 0, 0, 0,
                                camera_address(stream_state.video_buffers), 0, camera_address(&crop_record), 1};
    EXPECT_EQ(memcmp(&p, words, sizeof words), 0);
    EXPECT_EQ(crop_record.type, static_cast<uint32_t>(V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE));
    stop_preview();
    ExpectAllReleased();
  }
}

TEST_F(PreviewTest, LayoutCodeFiveInTheRecords) {
  Use(kOptionSets[3]);
  ASSERT_EQ(start_preview(), 0);
  std::vector<uint8_t> sent = fakecam::TakeCommands().at(0).payload;
  std::fill(sent.begin() + 36, sent.begin() + 40, 0);
  EXPECT_EQ(sent, DimensionBytes(800, 480, 5));
  EXPECT_EQ(standin::LastDisplayThreadParams().preview_layout, 5);
}

// Each failure gives back what the preview had opened, mapped or started.
TEST_F(PreviewTest, FailuresReleaseEverything) {
  struct Case {
    const char* what;
    void (*arrange)(fakecam::NodeSpec& node);
    uint32_t memory;
    int result;
  };
  const Case cases[] = {
      {"a format the driver does not list", [](fakecam::NodeSpec& n) { n.formats = {V4L2_PIX_FMT_NV61}; },
       V4L2_MEMORY_MMAP, -1},
      {"the video stream does not open", [](fakecam::NodeSpec&) { fakecam::FailRequest("open", 2, EMFILE); },
       V4L2_MEMORY_MMAP, -1},
      {"QUERYBUF fails at entry 2", [](fakecam::NodeSpec&) { fakecam::FailRequest("VIDIOC_QUERYBUF", 3, EIO); },
       V4L2_MEMORY_MMAP, -EINVAL},
      {"the second plane of entry 1 does not map",
       [](fakecam::NodeSpec&) { fakecam::FailRequest("mmap", 4, ENOMEM); }, V4L2_MEMORY_MMAP, -ENOMEM},
      {"a video buffer does not map", [](fakecam::NodeSpec&) { fakecam::FailRequest("mmap", 10, ENOMEM); },
       V4L2_MEMORY_MMAP, -ENOMEM},
      {"no shareable memory for entry 1's second plane", [](fakecam::NodeSpec&) { standin::FailOemCameraMemory(4); },
       V4L2_MEMORY_USERPTR, -ENOMEM},
      {"the v4l2 display thread does not start",
       [](fakecam::NodeSpec&) { standin::SetOemCameraResult("launch_camframe_v4l2_thread", 1); }, V4L2_MEMORY_MMAP,
       -1},
  };
  for (const Case& c : cases) {
    Fresh();
    console_settings.memory_type = c.memory;
    c.arrange(*node);
    enum_formats(eventfd);
    std::string err;
    int result = 0;
    Stdout([&] { err = Stderr([&] { result = start_preview(); }); });
    EXPECT_EQ(result, c.result) << c.what;
    ExpectAllReleased();
  }
}

// The list ends at the first failed request; the end of the list (EINVAL)
// is silent, any other failure is reported as the request's.
TEST_F(PreviewTest, FormatListEnds) {
  struct Case {
    const char* what;
    int nth;  // the failing request of this listing, 0 for none
    int error;
    int count;
    const char* err;
  };
  const Case cases[] = {
      {"at the end of the list", 0, 0, 4, ""},
      {"EINVAL at index 2", 3, EINVAL, 2, ""},
      {"EIO at index 2", 3, EIO, 2, "VIDIOC_ENUM_FMT: Input/output error\n"},
      {"EIO at index 0", 1, EIO, 0, "VIDIOC_ENUM_FMT: Input/output error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    // The device's opening listed the four formats and the end already.
    if (c.nth) fakecam::FailRequest("VIDIOC_ENUM_FMT", 5 + c.nth, c.error);
    std::string out;
    EXPECT_EQ(Stderr([&] { out = Stdout([] { enum_formats(eventfd); }); }), c.err);
    EXPECT_EQ(out, "");
    EXPECT_EQ(camera_device.format_count, c.count);
    EXPECT_EQ(Having(Requests(), "VIDIOC_ENUM_FMT").size(), static_cast<size_t>(c.count + 1));
  }
}

TEST_F(PreviewTest, NoFormatNoDescriptor) {
  node->formats = {V4L2_PIX_FMT_NV21};  // the preview format with -f is missing
  enum_formats(eventfd);
  Use(kOptionSets[3]);
  Requests();
  EXPECT_EQ(start_preview(), -1);
  EXPECT_EQ(Having(Requests(), "open"), Lines{});
}

TEST_F(PreviewTest, ThreadsStartLastAndAreReleasedFirst) {
  standin::TakeOemCameraCalls();
  ASSERT_EQ(start_preview(), 0);
  ASSERT_EQ(stream_on(), 0);
  Stop();
  EXPECT_EQ(standin::TakeOemCameraCalls(),
            (Lines{"use_overlay_fb_display_driver", "launch_camframe_fb_thread",
                   "launch_camframe_v4l2_thread counts=4,4 layout=1", "release_camframe_v4l2_thread",
                   "release_camframe_fb_thread"}));
}
