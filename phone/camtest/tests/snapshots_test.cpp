// The four snapshots: the capture streams, their formats and buffers, the
// snapshot command, the files the camera library writes through the
// callbacks the console installed, the messages, and the preview streaming
// again afterwards.
#include <camrecords/CameraRecords.h>
#include <errno.h>
#include <oemcamera/OemCamera.h>
#include <standin/OemCamera.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Actions.h"
#include "CameraFixture.h"
#include "CameraLibrary.h"
#include "ConsoleState.h"
#include "Controls.h"
#include "Formats.h"
#include "MenuChoice.h"
#include "Streams.h"

using Lines = std::vector<std::string>;

namespace {

// The requests of a snapshot without the buffer details: no queries of
// buffers, mappings or dimension commands.
Lines Road(const Lines& log) {
  Lines out;
  // Both mapping words are needed, since "munmap" does not contain "mmap".
  for (const auto& l : log)
    if (l.find("QUERYBUF") == std::string::npos && l.find("mmap") == std::string::npos &&
        l.find("munmap") == std::string::npos && l.find("PRIVATE+13") == std::string::npos)
      out.push_back(l);
  // The lines that remain keep their order, which the comparisons with the expected sequences
  // depend on.
  return out;
}

// Counts the lines that contain the text, not its occurrences, and a match may end in the middle
// of a line. The callers use this to give only the start of a request, such as "#5 VIDIOC_QBUF"
// for every buffer queued on that stream.
size_t Count(const Lines& lines, const std::string& text) {
  return static_cast<size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

}  // namespace

// Drives one snapshot action from a running preview and looks at what it left behind. A test calls
// StartPreview, which empties the recorders, then Act, and then reads the requests, library calls
// and files that the action alone produced. The log has to be taken before the preview is stopped,
// because the closing check expects the restart to be its last entry.
class SnapshotTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    root.MakeDir("/data");
    // The static makes the load happen once per process, and later tests reuse its result. If it
    // fails, the result stays false and each later test of this fixture stops at the assertion
    // below.
    static bool loaded = load_camera_library("liboemcamera.so") == 0;  // installs the JPEG callbacks
    ASSERT_TRUE(loaded);
    // This descriptor stays open throughout a test, which is why the leftovers are expected to be
    // "#1 open" and not empty.
    OpenDevice();
  }
  void StartPreview() {
    ASSERT_EQ(start_preview(), 0);
    ASSERT_EQ(stream_on(), 0);
    // Reading the recorders empties them, so the requests, commands and library calls of the
    // preview's own start do not mix with those of the action.
    Requests();
    fakecam::TakeCommands();
    standin::TakeOemCameraCalls();
  }
  // Runs the action: its result, and what it printed.
  int Act(int action, std::string* out, std::string* err = nullptr) {
    int result = 0;
    // The snapshot actions carry no value, so 0 is passed. The captures are nested, which keeps
    // messages on standard error out of the text compared as standard output.
    std::string e;
    *out = Stdout([&] { e = Stderr([&] { result = perform_action(action, 0); }); });
    // Tests that expect no particular error text may leave the pointer out.
    if (err) *err = e;
    return result;
  }
  // The files under /data, by name, with their sizes.
  std::map<std::string, uintmax_t> Files() {
    // The map sorts by name, and Name() relies on that order to pick a file by position.
    std::map<std::string, uintmax_t> files;
    for (const auto& e : std::filesystem::directory_iterator(root.At("/data")))
      files[e.path().filename().string()] = e.file_size();
    return files;
  }
  std::string Contents(const std::string& name) { return root.Read("/data/" + name); }
  // The preview is streaming again, and releases everything when stopped.
  void ExpectPreviewAgainThenAllReleased(const Lines& log, const std::string& preview) {
    // Streaming must be the very last thing requested, on the descriptor the test names: the first
    // one opened after the capture streams were closed.
    EXPECT_EQ(log.back(), preview + " VIDIOC_STREAMON type=" + std::to_string(console_settings.buffer_type));
    EXPECT_TRUE(standin::OemCameraThreadsRunning());
    // The stream goes off before the preview is stopped, and only then are the leftovers
    // meaningful: the device descriptor remains, and no buffer is still shared with the library.
    stream_off();
    stop_preview();
    EXPECT_EQ(fakecam::Leftovers(), "#1 open");
    EXPECT_EQ(standin::OemCameraBuffersLive(), 0);
  }
  // Gives the i-th name in sorted order; i must be below the number of files, since the iterator
  // is dereferenced without a check.
  static std::string Name(const std::map<std::string, uintmax_t>& files, size_t i) {
    auto it = files.begin();
    std::advance(it, i);
    return it->first;
  }
};

TEST_F(SnapshotTest, YuvSnapshot) {
  StartPreview();
  // Read before the action, because the preview is closed and opened again during it, while the
  // snapshot command is expected to carry the earlier number.
  const int old_preview = stream_state.preview_fd;
  std::string out;
  ASSERT_EQ(Act(kActionYuvSnapshot, &out), 0);
  // The asterisks are literal text in the message; the real names are checked further down.
  EXPECT_EQ(out, "Your snapshot is stored as /data/s_*.yuv and snapshot_*.jpg");
  Lines log = Requests();
  const std::string open = "open /dev/video0 rw nonblock -> ";
  // #2 and #3 belong to the preview, #4 takes the main image, #5 the thumbnail, and #6 and #7 are
  // the preview opened again. The numbers count opens and are not reused after a close. NV21 has a
  // chroma plane half the size of the luma plane: 640x480 gives 307200 and 153600 bytes, 1280x960
  // gives 1228800 and 614400.
  const Lines want = {
      "#2 VIDIOC_STREAMOFF type=9",
      "#2 VIDIOC_REQBUFS count=0 type=9 memory=1",
      "#3 VIDIOC_REQBUFS count=0 type=9 memory=1",
      "close #3",
      "close #2",
      open + "#4",
      open + "#5",
      "#5 VIDIOC_S_PARM type=9 extendedmode=4",
      "#4 VIDIOC_S_PARM type=9 extendedmode=3",
      "#4 VIDIOC_S_CTRL PRIVATE+7 3",
      "#5 VIDIOC_S_FMT type=9 640x480 NV21 planes=2",
      "#5 VIDIOC_REQBUFS count=1 type=9 memory=1",
      "#4 VIDIOC_S_FMT type=9 1280x960 NV21 planes=2",
      "#4 VIDIOC_REQBUFS count=1 type=9 memory=1",
      "#5 VIDIOC_QBUF index=0 bytesused=307200,153600",
      "#4 VIDIOC_QBUF index=0 bytesused=1228800,614400",
      "#5 VIDIOC_S_CTRL PRIVATE+4 command type=55 length=0 status=0 timeout=1000 fd=" + std::to_string(old_preview),
      "#5 VIDIOC_STREAMON type=9",
      "#4 VIDIOC_STREAMON type=9",
      "#5 VIDIOC_STREAMOFF type=9",
      "#4 VIDIOC_STREAMOFF type=9",
      "#5 VIDIOC_REQBUFS count=0 type=9 memory=1",
      "#4 VIDIOC_REQBUFS count=0 type=9 memory=1",
      "close #5",
      "close #4",
      open + "#6",
      open + "#7",
  };
  Lines road = Road(log);
  // Keeps the range taken below inside the log. Only the start is compared, so the set-up requests
  // of the reopened preview are not part of this check.
  ASSERT_GE(road.size(), want.size());
  EXPECT_EQ(Lines(road.begin(), road.begin() + want.size()), want);

  // The snapshot command's record, byte for byte.
  auto commands = fakecam::TakeCommands();
  // The first byte of a record is the command type, so this picks the snapshot command out of the
  // others sent during the action.
  auto command = std::find_if(commands.begin(), commands.end(), [](const auto& c) { return c.record[0] == 55; });
  ASSERT_NE(command, commands.end());
  // The expected record holds the descriptor in one byte followed by three zeros, which fits any
  // number below 256.
  const uint8_t fd = static_cast<uint8_t>(old_preview);
  // The multi-byte fields are little-endian: 0xe8, 3 is 0x03e8, the timeout of 1000 shown in the
  // log, and the descriptor starts at byte 16.
  EXPECT_EQ(command->record, (std::vector<uint8_t>{55, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xe8, 3, 0, 0, fd, 0, 0, 0}));
  EXPECT_TRUE(command->payload.empty());

  EXPECT_EQ(Count(standin::TakeOemCameraCalls(), "cam_get_snapshot_images main=1x1280x960 layout=1 thumbnail=1x640x480"),
            1u);
  // The main image's two planes as the driver filled them, and a JPEG of
  // the thumbnail written through the callbacks.
  auto files = Files();
  ASSERT_EQ(files.size(), 2u);
  // "s_" sorts before "snapshot_" because '_' has a lower code than 'n', so the YUV file is at
  // position 0 and the JPEG at 1.
  const std::string yuv = Name(files, 0), jpeg = Name(files, 1);
  EXPECT_EQ(yuv.substr(0, 2), "s_");
  EXPECT_EQ(jpeg.substr(0, 9), "snapshot_");
  EXPECT_EQ(jpeg.substr(jpeg.size() - 4), ".jpg");
  // Both planes are stored one after the other with nothing added: 1843200 bytes.
  EXPECT_EQ(files[yuv], 1228800u + 614400u);
  // The thumbnail's two planes plus 14 bytes before them and the 2-byte end marker, 460816 in all.
  EXPECT_EQ(files[jpeg], 14u + 307200u + 153600u + 2u);
  std::string image = Contents(yuv), thumb = Contents(jpeg);
  // The first byte comes from the luma plane and the last from the chroma plane, so the two fill
  // values show that the planes were written in that order.
  EXPECT_EQ(image[0], '\x10');
  EXPECT_EQ(image.back(), '\x20');
  // A JPEG stream starts with the marker FF D8 and ends with FF D9.
  EXPECT_EQ(thumb.substr(0, 2), "\xff\xd8");
  EXPECT_EQ(thumb.substr(thumb.size() - 2), "\xff\xd9");
  ExpectPreviewAgainThenAllReleased(log, "#6");
}

// 4:2:2: the chroma plane as large as the luma plane, layout code 7.
TEST_F(SnapshotTest, Yuv422Snapshot) {
  StartPreview();
  std::string out;
  ASSERT_EQ(Act(kActionYuv422Snapshot, &out), 0);
  Lines log = Requests();
  EXPECT_EQ(Count(log, "#4 VIDIOC_S_FMT type=9 1280x960 NV61 planes=2"), 1u);
  // NV61 has as many chroma bytes as luma bytes, so both planes hold 1280 x 960 = 1228800.
  EXPECT_EQ(Count(log, "#4 VIDIOC_QBUF index=0 bytesused=1228800,1228800"), 1u);
  // Other commands are sent too, so only the dimension commands are looked at, and each of them
  // must carry the layout code.
  for (const auto& c : fakecam::TakeCommands()) {
    if (c.record[0] == CAMERA_COMMAND_DIMENSION) {
      EXPECT_EQ(c.payload[56], 7);
    }
  }
  auto files = Files();
  EXPECT_EQ(files[Name(files, 0)], 2u * 1228800u);
  ExpectPreviewAgainThenAllReleased(log, "#6");
}

TEST_F(SnapshotTest, HdrSetsTheBufferCounts) {
  // Choice 1 turns HDR on and needs two buffers per stream; choice 3 turns exposure metering on
  // and needs three.
  for (int choice : {1, 3}) {
    // Starts each round afresh, so the thumbnail and main streams are #5 and #4 both times.
    Fresh();
    StartPreview();
    set_hdr_mode(choice);
    const std::string count = std::to_string(choice == 1 ? 2 : 3);
    std::string out;
    ASSERT_EQ(Act(kActionYuvSnapshot, &out), 0);
    Lines log = Requests();
    EXPECT_EQ(Count(log, "#5 VIDIOC_REQBUFS count=" + count), 1u);
    EXPECT_EQ(Count(log, "#4 VIDIOC_REQBUFS count=" + count), 1u);
    // Each buffer requested must also be queued, on both streams, before the library is asked for
    // that many images.
    EXPECT_EQ(Count(log, "#5 VIDIOC_QBUF"), choice == 1 ? 2u : 3u);
    EXPECT_EQ(Count(log, "#4 VIDIOC_QBUF"), choice == 1 ? 2u : 3u);
    EXPECT_EQ(Count(standin::TakeOemCameraCalls(), "main=" + count + "x1280x960 layout=1 thumbnail=" + count), 1u);
  }
}

// The raw size comes from the driver's answer to command 1; a user-pointer
// plane gets the room the 10-bit frame needs (two bytes a pixel), as the
// driver reports it.
TEST_F(SnapshotTest, RawSnapshot) {
  struct Case {
    const char* what;
    uint32_t memory;
    uint32_t type;
    const char* format;
    const char* queued;
  };
  // 640x480 is 307200 pixels, and at two bytes each the frame needs 614400. The single-plane type
  // is logged without a plane count and with no bytes used, yet the stored file must have the same
  // size in all three cases.
  const Case cases[] = {
      {"memory-mapped", V4L2_MEMORY_MMAP, V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE, "type=9 640x480 BG10 planes=1",
       "index=0 bytesused=307200"},
      {"user pointer", V4L2_MEMORY_USERPTR, V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE, "type=9 640x480 BG10 planes=1",
       "index=0 userptr lengths=614400 bytesused=307200"},
      {"user pointer, one plane", V4L2_MEMORY_USERPTR, V4L2_BUF_TYPE_VIDEO_CAPTURE, "type=1 640x480 BG10",
       "index=0 userptr lengths=614400 bytesused=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    // Differs from the 800x480 of the preview, so the second format request below can only have
    // got its size from the driver's answer.
    node->raw_width = 640;
    node->raw_height = 480;
    console_settings.memory_type = c.memory;
    console_settings.buffer_type = c.type;
    // A format listing is made for one buffer type, so it is repeated once the type has changed
    // and before the preview starts.
    enum_formats(eventfd);
    StartPreview();
    std::string out, err;
    ASSERT_EQ(Act(kActionRawSnapshot, &out, &err), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(out, "Your raw snapshot is stored as /data/*.raw");
    Lines log = Requests();
    const std::string t = std::to_string(c.type);
    // The format is set twice on the same stream: first at 800x480, then at the size the driver
    // reported, and buffers are requested only after the second.
    const Lines want = {
        "open /dev/video0 rw nonblock -> #4",
        "#4 VIDIOC_S_PARM type=" + t + " extendedmode=3",
        "#4 VIDIOC_S_CTRL PRIVATE+7 5",
        std::string("#4 VIDIOC_S_FMT type=") + t + " 800x480 BG10" + (c.type == 9 ? " planes=1" : ""),
        std::string("#4 VIDIOC_S_FMT ") + c.format,
        "#4 VIDIOC_REQBUFS count=1 type=" + t + " memory=" + std::to_string(c.memory),
        std::string("#4 VIDIOC_QBUF ") + c.queued,
        "#4 VIDIOC_STREAMON type=" + t,
        "#4 VIDIOC_STREAMOFF type=" + t,
        "#4 VIDIOC_REQBUFS count=0 type=" + t + " memory=" + std::to_string(c.memory),
        "close #4",
    };
    Lines road = Road(log);
    // The log begins with the preview being taken down, so the comparison starts where the capture
    // stream is opened.
    auto first = std::find(road.begin(), road.end(), want[0]);
    ASSERT_NE(first, road.end());
    // The length is capped at what the log still holds, so a sequence that ends early shows up as
    // a difference and not as a read past the end.
    EXPECT_EQ(Lines(first, first + static_cast<long>(std::min<size_t>(want.size(), road.end() - first))), want);
    EXPECT_EQ(Count(standin::TakeOemCameraCalls(), "cam_get_raw_images count=1"), 1u);
    auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(Name(files, 0).substr(Name(files, 0).size() - 4), ".raw");
    EXPECT_EQ(files.begin()->second, 614400u);
    // A raw snapshot opens one capture stream, #4, so the preview comes back as #5 and not as #6.
    ExpectPreviewAgainThenAllReleased(log, "#5");
    // The directory is emptied so that the next case can again expect exactly one file.
    std::filesystem::remove_all(root.At("/data"));
    root.MakeDir("/data");
  }
}

TEST_F(SnapshotTest, InlineSnapshotPrintsNothing) {
  StartPreview();
  std::string out;
  ASSERT_EQ(Act(kActionInlineSnapshot, &out), 0);
  EXPECT_EQ(out, "");
  Lines road = Road(Requests());
  auto first = std::find(road.begin(), road.end(), "open /dev/video0 rw nonblock -> #4");
  ASSERT_NE(first, road.end());
  // One stream does all the work, with the extended mode and size that the thumbnail stream has in
  // the YUV snapshot, and no snapshot command is sent.
  const Lines want = {
      "open /dev/video0 rw nonblock -> #4",           "#4 VIDIOC_S_PARM type=9 extendedmode=4",
      "#4 VIDIOC_S_CTRL PRIVATE+7 6",                 "#4 VIDIOC_S_FMT type=9 640x480 NV21 planes=2",
      "#4 VIDIOC_REQBUFS count=1 type=9 memory=1",    "#4 VIDIOC_QBUF index=0 bytesused=307200,153600",
      "#4 VIDIOC_STREAMON type=9",                    "#4 VIDIOC_STREAMOFF type=9",
      "#4 VIDIOC_REQBUFS count=0 type=9 memory=1",    "close #4",
  };
  EXPECT_EQ(Lines(first, first + static_cast<long>(want.size())), want);
  // The whole list is compared because the order matters: the display threads are released before
  // the capture, the encoder is configured before the image is fetched, and its end is awaited
  // before the threads start again.
  EXPECT_EQ(standin::TakeOemCameraCalls(),
            (Lines{"release_camframe_v4l2_thread", "release_camframe_fb_thread", "jpeg_encoder_hw_inline_config",
                   "cam_get_thumbnail_images count=1", "jpeg_encoder_hw_inline_wait_done",
                   "use_overlay_fb_display_driver", "launch_camframe_fb_thread",
                   "launch_camframe_v4l2_thread counts=4,4 layout=1"}));
  auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(Name(files, 0).substr(0, 7), "inline_");
  // The same size as the thumbnail JPEG of the YUV snapshot, since the picture is 640x480 here
  // too.
  EXPECT_EQ(files.begin()->second, 14u + 307200u + 153600u + 2u);
  stream_off();
  stop_preview();
  EXPECT_EQ(fakecam::Leftovers(), "#1 open");
}

// A failed queue, snapshot command or stream-on: no capture, the failure on
// standard error, no "stored" line, and the preview streaming again.
TEST_F(SnapshotTest, FailedRequestsSkipTheCapture) {
  // The arrange step is a plain function pointer, so the lambdas in the table may not capture
  // anything; what they need comes in through the node.
  struct Case {
    const char* what;
    int action;
    void (*arrange)(fakecam::NodeSpec& node);
    const char* error;
    const char* capture;
  };
  // The preview's start queued six buffers and switched on once.
  const Case cases[] = {
      {"YUV, a queue", kActionYuvSnapshot, [](fakecam::NodeSpec&) { fakecam::FailRequest("VIDIOC_QBUF", 8, EIO); },
       "VIDIOC_QBUF: Input/output error\n", "cam_get_snapshot_images"},
      {"YUV, the snapshot command", kActionYuvSnapshot,
       [](fakecam::NodeSpec& n) { n.controls[CAMERA_CID_SNAPSHOT_COMMAND].set_error = EBUSY; },
       "VIDIOC_S_CTRL: Device or resource busy\n", "cam_get_snapshot_images"},
      {"YUV, the stream-on", kActionYuvSnapshot,
       [](fakecam::NodeSpec&) { fakecam::FailRequest("VIDIOC_STREAMON", 2, EIO); },
       "VIDIOC_STREAMON: Input/output error\n", "cam_get_snapshot_images"},
      {"raw, the queue", kActionRawSnapshot, [](fakecam::NodeSpec&) { fakecam::FailRequest("VIDIOC_QBUF", 7, EIO); },
       "VIDIOC_QBUF: Input/output error\n", "cam_get_raw_images"},
      {"inline, the stream-on", kActionInlineSnapshot,
       [](fakecam::NodeSpec&) { fakecam::FailRequest("VIDIOC_STREAMON", 2, EIO); },
       "VIDIOC_STREAMON: Input/output error\n", "cam_get_thumbnail_images"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    StartPreview();
    // Done after the preview has started, with its requests included in the count. Of the queue
    // requests, 1 to 6 are the preview's, 7 is the first capture buffer and 8 the main image of a
    // YUV snapshot; the second stream-on is the first one of the capture.
    c.arrange(*node);
    std::string out, err;
    // The action still returns 0 when the capture is skipped, so the failure can be seen only in
    // the error text and in the missing output.
    EXPECT_EQ(Act(c.action, &out, &err), 0);
    EXPECT_EQ(out, "");
    // Compared exactly, so one failed request must give one message and no follow-up errors.
    EXPECT_EQ(err, c.error);
    EXPECT_EQ(Count(standin::TakeOemCameraCalls(), c.capture), 0u);
    EXPECT_TRUE(Files().empty());
    Lines log = Requests();
    // A YUV snapshot opens two capture streams and the others one, which moves the number of the
    // reopened preview.
    ExpectPreviewAgainThenAllReleased(log, c.action == kActionYuvSnapshot ? "#6" : "#5");
  }
}

// Any result of the capture but 0 is a failure, whatever its value: the
// action gives -1, prints nothing and leaves the preview down; the capture
// streams are stopped, their buffers released and both closed.
TEST_F(SnapshotTest, FailedCaptureFailsTheAction) {
  for (int library_result : {-1, 1}) {
    for (uint32_t memory : {V4L2_MEMORY_MMAP, V4L2_MEMORY_USERPTR}) {
      SCOPED_TRACE("library result " + std::to_string(library_result) + ", memory " + std::to_string(memory));
      Fresh();
      console_settings.memory_type = memory;
      StartPreview();
      set_hdr_mode(1);  // two buffers of each
      standin::SetOemCameraResult("cam_get_snapshot_images", library_result);
      std::string out, err;
      EXPECT_EQ(Act(kActionYuvSnapshot, &out, &err), -1);
      EXPECT_EQ(out, "");
      EXPECT_EQ(err, "");
      EXPECT_EQ(Count(standin::TakeOemCameraCalls(), "cam_get_snapshot_images"), 1u);
      Lines road = Road(Requests());
      auto capture = std::find(road.begin(), road.end(), "#4 VIDIOC_STREAMON type=9");
      ASSERT_NE(capture, road.end());
      EXPECT_EQ(Lines(capture + 1, road.end()),
                (Lines{"#5 VIDIOC_STREAMOFF type=9", "#4 VIDIOC_STREAMOFF type=9",
                       "#5 VIDIOC_REQBUFS count=0 type=9 memory=" + std::to_string(memory),
                       "#4 VIDIOC_REQBUFS count=0 type=9 memory=" + std::to_string(memory), "close #5", "close #4"}));
      EXPECT_EQ(fakecam::Leftovers(), "#1 open");
      EXPECT_EQ(standin::OemCameraBuffersLive(), 0);
      EXPECT_FALSE(standin::OemCameraThreadsRunning());
    }
  }
}

// A main-image format the driver does not list fails the YUV snapshot
// before any capture stream is opened.
TEST_F(SnapshotTest, MissingFormatFailsBeforeOpening) {
  // NV21 alone is enough for the preview to start, but the 4:2:2 snapshot needs NV61. The list
  // must be read again for the change to take effect.
  node->formats = {V4L2_PIX_FMT_NV21};
  enum_formats(eventfd);
  StartPreview();
  std::string out;
  EXPECT_EQ(Act(kActionYuv422Snapshot, &out), -1);
  // StartPreview has already emptied the log, so the preview's own opens are not counted here.
  EXPECT_EQ(Count(Requests(), "open"), 0u);
}
