// Lumetta as a program: start-up outcomes, piped runs against stored
// transcripts with the driver's requests in order, and a run at a
// pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "ConsoleRun.h"
#include "TestRoot.h"

using Lines = std::vector<std::string>;

namespace {

const char kPrompt[] = "Please select camera(0-back, 1-front):";
const char kUsage[] =
    "usage: " LUMETTA_PROGRAM " [-m] [-u] [-o] [-f]\n"
    "-f:   YV12 Image Format \n"
    "-m:   V4L2_MEMORY_MMAP.      \n"
    "-o:   use overlay fb display driver\n"
    "-s:   V4L2_BUF_TYPE_VIDEO_CAPTURE (1-plane)\n"
    "-u:   V4L2_MEMORY_USERPTR\n";
const char kAllClosed[] = "end: everything opened was closed, everything mapped was unmapped";

// Each expected text in a line of its own, in this order.
void ExpectInOrder(const Lines& log, const Lines& texts) {
  size_t at = 0;
  for (const auto& t : texts) {
    while (at < log.size() && log[at].find(t) == std::string::npos) ++at;
    EXPECT_LT(at, log.size()) << "not found in order: " << t;
    if (at == log.size()) return;
    ++at;
  }
}

size_t Count(const Lines& log, const std::string& text) {
  size_t n = 0;
  for (const auto& l : log) n += l.find(text) != std::string::npos;
  return n;
}

size_t IndexOf(const Lines& log, const std::string& text) {
  for (size_t i = 0; i < log.size(); ++i)
    if (log[i].find(text) != std::string::npos) return i;
  return log.size();
}

std::string Formats(int n) {
  std::string line = "formats NV21 YM12 NV61 BG10";
  for (int i = 4; i < n; ++i) line += " X" + std::string(1, static_cast<char>('A' + i / 26)) + static_cast<char>('A' + i % 26) + "0";
  return line + "\n";
}

}  // namespace

class RunTest : public testing::Test {
 protected:
  RunResult Run(ConsoleRun run) {
    if (run.root.empty()) run.root = root.Dir();
    return RunConsole(run);
  }
  ConsoleRun WithLibrary(const std::string& input, const std::string& config = "node 0\n") {
    ConsoleRun r;
    r.input = input;
    r.config = config;
    r.library_dir = CameraLibraryDir();
    return r;
  }
  testkit::TestRoot root;
};

TEST_F(RunTest, StartupOutcomes) {
  struct Case {
    const char* what;
    ConsoleRun run;
    int status;
    std::string out;
    Lines log;  // exactly, when given
  };
  ConsoleRun no_library = WithLibrary("0\n");
  no_library.library_dir = "";
  ConsoleRun no_callback = WithLibrary("0\n");
  no_callback.library_dir = CameraLibraryWithoutCallbackDir();
  ConsoleRun help = WithLibrary("0\n"), unknown = WithLibrary("0\n");
  help.options = {"-h"};
  unknown.options = {"-x"};
  // The program ends before it reads: the harness is still writing when the
  // input's reader goes.
  ConsoleRun help_unread = help;
  help_unread.input = std::string(1 << 20, '\n');
  const std::string opened = "open /dev/video0 rw nonblock -> #1", subscribe = "#1 VIDIOC_SUBSCRIBE_EVENT type=0x08000006 id=0 flags=0",
                    unsubscribe = "#1 VIDIOC_UNSUBSCRIBE_EVENT type=0x08000006 id=0 flags=0";
  const std::vector<Case> cases = {
      // The console links the library: without it the loader refuses to start the program.
      {"no library", no_library, 127, "", {}},
      {"library lacking a callback variable", no_callback, 255, "", {}},
      {"camera 2", WithLibrary("2\n"), 255, std::string(kPrompt) + "Only camera 0 and camera 1 are supported!", {}},
      {"device absent", WithLibrary("1\n"), 255, kPrompt, {"open /dev/video1 rw nonblock -> ENOENT", kAllClosed}},
      {"subscription fails", WithLibrary("0\n", "node 0\nfail VIDIOC_SUBSCRIBE_EVENT 1 EIO\n"), 255, kPrompt,
       {opened, subscribe + " -> EIO", "close #1", kAllClosed}},
      {"capability query fails", WithLibrary("0\n", "node 0\nfail VIDIOC_QUERYCAP 1 EIO\n"), 255, kPrompt,
       {opened, subscribe, "#1 VIDIOC_QUERYCAP -> EIO", unsubscribe, "close #1", kAllClosed}},
      {"neither capture nor streaming", WithLibrary("0\n", "node 0\ncaps mplane\n"), 0, kPrompt,
       {opened, subscribe, "#1 VIDIOC_QUERYCAP", unsubscribe, "close #1", kAllClosed}},
      {"-h", help, 0, kUsage, {}},
      {"-h, with more input than a pipe holds", help_unread, 0, kUsage, {}},
      {"an unknown option", unknown, 0, kUsage, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult r = Run(c.run);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.log, c.log);
  }
}

TEST_F(RunTest, FortyFormatsKeepThirtyTwo) {
  RunResult r = Run(WithLibrary("0\n", "node 0\n" + Formats(40)));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Count(r.log, "VIDIOC_ENUM_FMT"), 32u);
  EXPECT_EQ(Count(r.log, "VIDIOC_ENUM_FMT index=31 type=9 = "), 1u);
}

// The end of input at a menu stops the preview and ends as the exit
// choice does, rather than deciding again on an earlier line.
TEST_F(RunTest, EndOfInputAtAMenuEnds) {
  RunResult r = Run(WithLibrary("0\nh\n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Count(r.log, "VIDIOC_S_CTRL BRIGHTNESS"), 0u);
  ExpectInOrder(r.log, {"#2 VIDIOC_STREAMON", "#2 VIDIOC_STREAMOFF", "lib release_camframe_v4l2_thread", "close #2",
                        "#1 VIDIOC_UNSUBSCRIBE_EVENT", "close #1", "lib end: 0 shared buffers left, display threads stopped",
                        kAllClosed});
  const std::string last_prompt = "\nPlease enter your choice for Brightness Change: ";
  EXPECT_EQ(r.out.substr(r.out.size() - last_prompt.size()), last_prompt);
}

// Options reach the streams; a line longer than two characters is read two
// characters at a time ("ha" opens the brightness menu, "a\n" steps up).
TEST_F(RunTest, OptionsAndLongLines) {
  ConsoleRun run = WithLibrary("0\nhaa\n");
  run.options = {"-s", "-u", "-f", "-o"};
  RunResult r = Run(run);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, 22 + sizeof kPrompt - 1), std::string(" YV12 format selected ") + kPrompt);
  EXPECT_EQ(Count(r.log, "#2 VIDIOC_S_FMT type=1 800x480 YM12"), 1u);
  EXPECT_EQ(Count(r.log, "#2 VIDIOC_REQBUFS count=4 type=1 memory=2"), 1u);
  EXPECT_EQ(Count(r.log, "VIDIOC_S_CTRL BRIGHTNESS 4"), 1u);
  EXPECT_EQ(r.log.back(), kAllClosed);
}

// The camera prompt, the main menu twice (the camera line's end), a
// sub-menu, an invalid letter in it, a control action, the exit.
TEST_F(RunTest, PipedRunOfAControl) {
  RunResult r = Run(WithLibrary("0\nh\nx\na\na\n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, Transcript("control_run.txt"));
  EXPECT_EQ(r.err, "");
  ExpectInOrder(r.log, {"#1 VIDIOC_SUBSCRIBE_EVENT type=0x08000006", "#1 VIDIOC_QUERYCAP", "#1 VIDIOC_ENUM_FMT index=0",
                        "#2 VIDIOC_STREAMON type=9", "#2 VIDIOC_QUERYCTRL BRIGHTNESS", "#2 VIDIOC_S_CTRL BRIGHTNESS 4",
                        "sleep 1000000", "#2 VIDIOC_STREAMOFF type=9", "sleep 1000000",
                        "#1 VIDIOC_UNSUBSCRIBE_EVENT type=0x08000006", "close #1", kAllClosed});
  EXPECT_EQ(Count(r.log, "sleep "), 2u);  // none after a menu choice or an invalid letter
  // The display threads stop before the buffers they use go.
  EXPECT_LT(IndexOf(r.log, "lib release_camframe_fb_thread"), IndexOf(r.log, "#2 VIDIOC_REQBUFS count=0"));
  EXPECT_LT(IndexOf(r.log, "lib release_camframe_v4l2_thread"), IndexOf(r.log, "munmap"));
  EXPECT_EQ(r.log.back(), kAllClosed);
}

// Start, change the resolution (the preview restarts at the new size), take
// each kind of snapshot, exit.
TEST_F(RunTest, PipedRunOfSnapshots) {
  root.MakeDir("/data");
  RunResult r = Run(WithLibrary("0\nb\nb\nn\ny\nv\nz\na\n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, Transcript("snapshot_run.txt"));
  EXPECT_EQ(r.err, "");
  ExpectInOrder(r.log, {"#2 VIDIOC_S_FMT type=9 800x480 NV21 planes=2", "#2 VIDIOC_STREAMOFF", "close #2",
                        "open /dev/video0 rw nonblock -> #4", "#4 VIDIOC_S_FMT type=9 192x144 NV21 planes=2",
                        "#4 VIDIOC_STREAMON", "lib cam_get_snapshot_images main=1x1280x960 layout=1",
                        "lib cam_get_snapshot_images main=1x1280x960 layout=7", "lib cam_get_raw_images count=1",
                        "lib cam_get_thumbnail_images count=1", "lib jpeg_encoder_hw_inline_wait_done",
                        "VIDIOC_STREAMON", "VIDIOC_STREAMOFF", "#1 VIDIOC_UNSUBSCRIBE_EVENT", kAllClosed});
  EXPECT_EQ(r.log.back(), kAllClosed);
  EXPECT_EQ(Count(r.log, "lib end: 0 shared buffers left, display threads stopped"), 1u);
  const struct {
    const char* name;
    uintmax_t size;
  } kFiles[] = {{"/data/s_1.yuv", 1843200}, {"/data/snapshot_1.jpg", 460816}, {"/data/s_2.yuv", 2457600},
                {"/data/snapshot_2.jpg", 460816}, {"/data/raw_3.raw", 2457600}, {"/data/inline_4.jpg", 460816}};
  for (const auto& f : kFiles) {
    ASSERT_TRUE(root.Exists(f.name)) << f.name;
    EXPECT_EQ(std::filesystem::file_size(root.At(f.name)), f.size) << f.name;
  }
}

// A capture the library reports as failed (any result but 0) ends the
// console there, through the common exit, with nothing left open or mapped;
// a capture skipped for a failed queue goes back to the preview.
TEST_F(RunTest, FailedCaptureEndsSkippedCaptureGoesOn) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    const char* results;
    const char* config;
    bool ends;
  };
  const Case cases[] = {
      {"library result -1", {}, "cam_get_snapshot_images=-1", "node 0\n", true},
      {"library result 1", {}, "cam_get_snapshot_images=1", "node 0\n", true},
      {"library result 1, user pointers", {"-u"}, "cam_get_snapshot_images=1", "node 0\n", true},
      // The preview queued six buffers; the seventh is the thumbnail's.
      {"a queue fails", {}, "", "node 0\nfail VIDIOC_QBUF 7 EIO\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root.MakeDir("/data");
    ConsoleRun run = WithLibrary("0\nn\na\n", c.config);
    run.options = c.options;
    run.library_results = c.results;
    RunResult r = Run(run);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("stored"), std::string::npos);
    EXPECT_EQ(Count(r.log, "lib cam_get_snapshot_images"), c.ends ? 1u : 0u);
    const size_t capture_streams = IndexOf(r.log, "open /dev/video0 rw nonblock -> #5");
    ASSERT_LT(capture_streams, r.log.size());
    const Lines after(r.log.begin() + static_cast<long>(capture_streams) + 1, r.log.end());
    if (c.ends) {
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(Count(after, "open "), 0u);  // no preview again
      const std::string main_prompt = "\nPlease enter your choice: ";
      EXPECT_EQ(r.out.substr(r.out.size() - main_prompt.size()), main_prompt);  // "a" never read
      ExpectInOrder(after, {"#5 VIDIOC_STREAMOFF", "#4 VIDIOC_STREAMOFF", "close #5", "close #4",
                            "#1 VIDIOC_UNSUBSCRIBE_EVENT", "close #1"});
    } else {
      EXPECT_EQ(r.err, "VIDIOC_QBUF: Input/output error\n");
      ExpectInOrder(after, {"close #5", "close #4", "open /dev/video0 rw nonblock -> #6", "#6 VIDIOC_STREAMON",
                            "#6 VIDIOC_STREAMOFF", "#1 VIDIOC_UNSUBSCRIBE_EVENT"});
    }
    EXPECT_EQ(Count(r.log, "lib end: 0 shared buffers left, display threads stopped"), 1u);
    ASSERT_FALSE(r.log.empty());
    EXPECT_EQ(r.log.back(), kAllClosed);
    std::filesystem::remove_all(root.At("/data"));
  }
}

// The camera library finds the device descriptor, the frame word and the
// snapshot set-up in the program.
TEST_F(RunTest, ExportsItsObjectsToTheLibrary) {
  FILE* nm = popen("nm -D --defined-only " LUMETTA_PROGRAM, "r");
  ASSERT_NE(nm, nullptr);
  std::string symbols;
  char buf[512];
  while (fgets(buf, sizeof buf, nm)) symbols += buf;
  pclose(nm);
  for (const char* object : {" eventfd\n", " frame_thread\n", " T snapshot_init\n"})
    EXPECT_NE(symbols.find(object), std::string::npos) << object << symbols;
}

// At a terminal the prompts without a line end are on the screen before the
// console waits for input.
TEST_F(RunTest, PromptsShowAtATerminal) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string slave = ptsname(master);
  std::string config = root.Dir() + "/camera.conf", log = root.Dir() + "/log";
  root.MakeNode("/camera.conf", "node 0\n");
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int fd = open(slave.c_str(), O_RDWR);
    dup2(fd, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    setenv("QN_FAKE_CAMERA", config.c_str(), 1);
    setenv("QN_FAKE_CAMERA_LOG", log.c_str(), 1);
    setenv("QN_DEVICE_SLEEP_LOG", log.c_str(), 1);
    setenv("QN_DEVICE_ROOT", root.Dir().c_str(), 1);
    setenv("LD_LIBRARY_PATH", CameraLibraryDir().c_str(), 1);
    execl(LUMETTA_PROGRAM, LUMETTA_PROGRAM, static_cast<char*>(nullptr));
    _exit(126);
  }
  std::string screen;
  // Reads the terminal until the text has appeared (after what was seen).
  auto wait_for = [&](const std::string& text, size_t after) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (screen.find(text, after) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 200) > 0) {
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) screen.append(buf, static_cast<size_t>(n));
      }
    }
    return screen.find(text, after) != std::string::npos;
  };
  EXPECT_TRUE(wait_for(kPrompt, 0)) << screen;
  ASSERT_EQ(write(master, "0\n", 2), 2);
  size_t seen = screen.size();
  EXPECT_TRUE(wait_for("Please enter your choice: ", seen)) << screen;
  seen = screen.find("Please enter your choice: ", seen) + 1;
  EXPECT_TRUE(wait_for("Please enter your choice: ", seen)) << screen;  // again, for the line end
  ASSERT_EQ(write(master, "l\n", 2), 2);
  EXPECT_TRUE(wait_for("Please enter your choice for zoom change direction: ", 0)) << screen;
  ASSERT_EQ(write(master, "a\na\n", 4), 4);
  int status = -1;
  for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(50000);
  if (!WIFEXITED(status)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
