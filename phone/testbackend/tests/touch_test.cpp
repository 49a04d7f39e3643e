// Touch panel steps over a diagnostic file and event files in the test
// root; relative paths resolve there because it is the working folder.
#include <gtest/gtest.h>
#include <linux/input.h>

#include "Capture.h"
#include "EventFiles.h"
#include "LogCapture.h"
#include "SeamTrace.h"
#include "StandardInputClosed.h"
#include "TestRoot.h"
#include "Varnoc.h"

namespace {

using standin::LogLine;

constexpr char kDiag[] = "/sys/android_touch/diag";
constexpr char kTouchEvents[] = "/dev/input/event0";

LogLine Error(const std::string& text) { return {6, "", text}; }

// The search goes on one character after each match, so overlapping matches would be counted as
// well.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Some steps open their files by relative path, so each test runs inside its root. TearDown goes
// back to the old folder before the members, and with them the root, are destroyed.
class Touch : public testing::Test {
 protected:
  testkit::TestRoot root;
  testkit::SeamTrace trace;
  testkit::LogCapture log;
  char oldCwd[4096] = {};
  void SetUp() override {
    ASSERT_NE(getcwd(oldCwd, sizeof oldCwd), nullptr);
    ASSERT_EQ(chdir(root.Dir().c_str()), 0);
  }
  void TearDown() override { EXPECT_EQ(chdir(oldCwd), 0); }
};

}  // namespace

TEST_F(Touch, PositionTestPrintsTheFingerAndClosesTheDevice) {
  std::string out = StdoutOf([] { EXPECT_EQ(touched_ps_test(), 0); });
  EXPECT_EQ(out, "/dev/input/event0 open failed!");
  EXPECT_EQ(evt_open(), -1);

  // The pairs are event code and value. The steps keep the last x and y: after x 100 the position
  // is 100,0, after y 200 it is 100,200, and the later x 150 is shown with the kept y of 200.
  root.MakeNode(kTouchEvents, EventBytes({{ABS_MT_POSITION_X, 100}, {ABS_MT_POSITION_Y, 200}, {0, 0},
                                          {ABS_MT_POSITION_X, 150}, {ABS_MT_TRACKING_ID, 7}}));
  EXPECT_EQ(evt_open(), 1);
  EXPECT_EQ(evt_open(), 1);  // the earlier descriptor is closed first
  out = StdoutOf([] { EXPECT_EQ(touched_ps_test(), 1); });
  EXPECT_NE(out.find("open /dev/input/event0 successfully!\n"), std::string::npos);
  EXPECT_NE(out.find("x:100,y:0"), std::string::npos) << out;
  EXPECT_NE(out.find("x:100;y:200"), std::string::npos) << out;
  EXPECT_NE(out.find("x:150,y:200"), std::string::npos) << out;
  // The test runs 100 rounds and takes one event per round. Five events leave 95 rounds with
  // nothing to read.
  EXPECT_EQ(Count(out, "POLLIN begin to read ps :"), 100);
  EXPECT_EQ(Count(out, "strlen(event)<=0 :0"), 95);  // every round counts, also at the end of the events
  EXPECT_NE(out.find("test touch position exit now :"), std::string::npos);
  // The event file still exists, so the 0 shows that the step does not reopen the device: evt_open
  // has to come first.
  out = StdoutOf([] { EXPECT_EQ(touched_ps_test(), 0); });  // closed by the test
  // Closing reports 1 even when the device has already been closed.
  EXPECT_EQ(evt_close(), 1);
}

TEST_F(Touch, SelfTestVerdictIsTheFirstTenBytes) {
  // "Test PASS!" is exactly ten bytes, so text after it is ignored, while "Test PASS" is one byte
  // short and fails, as does an empty file.
  const std::pair<const char*, int> cases[] = {
      {"Test PASS!", 0}, {"Test PASS! and more", 0}, {"Test FAIL!", -1}, {"Test PASS", -1}, {"", -1}};
  for (auto [text, want] : cases) {
    root.MakeNode(kDiag, text);
    EXPECT_EQ(touch_matrix_test(), want) << text;
  }
  std::remove(root.At(kDiag).c_str());
  std::string out = StdoutOf([] { EXPECT_EQ(touch_matrix_test(), -1); });
  EXPECT_EQ(out, "touch_matrix_test\nsys/android_touch/diag, open to read faild!\n");
}

TEST_F(Touch, DiagnosticDataAndItsLogLines) {
  char buffer[3000] = {};
  // Here 0 means failure and 1 success, unlike the matrix test, where 0 is a pass.
  EXPECT_EQ(get_touchScreen_data(buffer), 0);
  EXPECT_EQ(log.Lines(), std::vector<LogLine>{Error("open file fail!")});
  root.MakeNode(kDiag, "");
  log.Clear();
  EXPECT_EQ(get_touchScreen_data(buffer), 0);
  // An empty file can be opened but gives 0 bytes, which counts as a failed read and is logged
  // differently from a failed open.
  std::vector<LogLine> want = {Error("read ret = 0\n"), Error("get_touchScreen_data temp = \n"), Error("read fail\n")};
  EXPECT_EQ(log.Lines(), want);
  root.MakeNode(kDiag, "Test PASS! 12 34");
  log.Clear();
  EXPECT_EQ(get_touchScreen_data(buffer), 1);
  want = {Error("read ret = 16\n"), Error("get_touchScreen_data temp = Test PASS! 12 34\n")};
  EXPECT_EQ(log.Lines(), want);
}

TEST_F(Touch, KeyDataIsTakenOncePerReset) {
  // The key data are the 20 bytes from offset 120. The 120 letters before them and the tail after
  // them must not show up in the result.
  std::string diag = std::string(120, 'd') + "KEYDATA0123456789ABC" + "tail";
  root.MakeNode(kDiag, diag);
  EXPECT_EQ(PTAPI_TP_Reset(), 1);
  EXPECT_EQ(trace.Commands(),
            std::vector<std::string>{"echo reset > /sys/devices/virtual/ms-touchscreen-msg20xx/device/factory_test"});
  char out[32];
  // The filler shows where the step stops writing: byte 21 is still x, so 20 bytes are copied and
  // no terminator is added. A caller has to know the length.
  memset(out, 'x', sizeof out);
  log.Clear();
  EXPECT_EQ(PTAPI_TP_KeyPress(out), 1);
  EXPECT_EQ(std::string(out, 21), "KEYDATA0123456789ABCx");
  EXPECT_EQ(log.Lines().front(), Error("enter PTAPI_TP_KeyPress"));
  EXPECT_EQ(log.Lines().back(), Error("PTAPI_TP_KeyPress  kpd = KEYDATA0123456789ABC"));
  log.Clear();
  // The second call returns 0 without logging, so it stops before it reads the diagnostic file.
  EXPECT_EQ(PTAPI_TP_KeyPress(out), 0);
  EXPECT_TRUE(log.Lines().empty());
  // A failed reading still uses up the one reading.
  PTAPI_TP_Reset();
  std::remove(root.At(kDiag).c_str());
  EXPECT_EQ(PTAPI_TP_KeyPress(out), 0);
  root.MakeNode(kDiag, diag);
  // The file is back, yet the call fails: the failed attempt has used up the reading, and a new
  // reset is needed first.
  EXPECT_EQ(PTAPI_TP_KeyPress(out), 0);
  PTAPI_TP_Reset();
  EXPECT_EQ(PTAPI_TP_KeyPress(out), 1);
}

TEST_F(Touch, ScreenDataIsTheFirst2999Bytes) {
  std::string diag;
  // The repeating alphabet makes a shifted or incomplete copy differ from the source, and 3100
  // bytes are more than the step takes.
  for (int i = 0; i < 3100; ++i) diag += static_cast<char>('a' + i % 26);
  root.MakeNode(kDiag, diag);
  std::vector<char> out(3000, '#');
  EXPECT_EQ(PTAPI_TP_ScreenData(out.data()), 1);
  EXPECT_EQ(std::string(out.data(), 2999), diag.substr(0, 2999));
  // The last byte keeps its filler: the step copies 2999 bytes and adds no terminator.
  EXPECT_EQ(out[2999], '#');
  EXPECT_EQ(log.Lines().back(), Error(("PTAPI_TP_ScreenData sd = " + diag).substr(0, 1023)));  // the log cuts at 1023
  std::remove(root.At(kDiag).c_str());
  EXPECT_EQ(PTAPI_TP_ScreenData(out.data()), 0);
}

TEST_F(Touch, InterruptSwitchAndCalibration) {
  EXPECT_EQ(enable_irq(), 0);  // no switch file
  root.MakeNode("/sys/android_touch/irq");
  EXPECT_EQ(enable_irq(), 1);
  EXPECT_EQ(root.Take("/sys/android_touch/irq"), "1");
  EXPECT_EQ(disable_irq(), 1);
  EXPECT_EQ(root.Take("/sys/android_touch/irq"), "0");
  // A value other than 0 counts as on and is written as "1", not as the number itself.
  EXPECT_EQ(irq_set(-3), 1);
  EXPECT_EQ(root.Take("/sys/android_touch/irq"), "1");
  if (access("/dev/full", W_OK) == 0) {
    std::remove(root.At("/sys/android_touch/irq").c_str());
    // The switch can be opened here but not written, so the 0 shows that the result of the write
    // is checked too.
    root.Symlink("/sys/android_touch/irq", "/dev/full");  // refuses every write
    EXPECT_EQ(enable_irq(), 0);
    EXPECT_EQ(disable_irq(), 0);
  }

  EXPECT_EQ(ft_cit_AdjustTp(), -1);
  // The failed step must not have created the file: calibration works on an existing node.
  EXPECT_FALSE(root.Exists("/sys/devices/i2c-0/0-0046/calibration"));
  root.MakeNode("/sys/devices/i2c-0/0-0046/calibration");
  EXPECT_EQ(ft_cit_AdjustTp(), 0);
  EXPECT_EQ(root.Read("/sys/devices/i2c-0/0-0046/calibration"), "1");
}

TEST_F(Touch, KeypadLayerOpensKeypadsByName) {
  input_event ev{};
  EXPECT_EQ(ev_get(&ev, 1), -1);  // nothing open
  // Inputs 0, 3 and 4 count as keypads. The last name shows that text after surf_keypad does not
  // rule a device out, and the missing name of input 2 is reported and skipped.
  const char* names[] = {"surf_keypad\n", "touchscreen\n", nullptr, "7k_handset\n", "surf_keypad_x\n"};
  for (int i = 0; i < 5; ++i) {
    std::string n = "/sys/class/input/input" + std::to_string(i) + "/name";
    if (names[i]) root.MakeNode(n, names[i]);
    // The event code is 100 plus the input's number, so the codes read later tell which devices
    // were opened.
    root.MakeNode("/dev/input/event" + std::to_string(i), EventBytes({{100 + i, 1}}));
  }
  std::string out = StdoutOf([] { EXPECT_EQ(ev_init(), 0); });
  EXPECT_NE(out.find("touchscreen\n not surf-keypad/7k_handset input devices!\n"), std::string::npos) << out;
  EXPECT_NE(out.find("open /sys/class/input/input2/name file failed!\n"), std::string::npos) << out;
  EXPECT_NE(out.find("/dev/input/event3\n\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ev_count = 3\n"), std::string::npos) << out;
  std::vector<int> codes;
  while (ev_get(&ev, 1) == 0) codes.push_back(ev.code);
  // The three keypads are read in the order of their numbers, until ev_get finds no further event
  // and returns -1.
  EXPECT_EQ(codes, (std::vector<int>{100, 103, 104}));
  ev_exit();
  // After ev_exit no device is left to read, just as before ev_init.
  EXPECT_EQ(ev_get(&ev, 1), -1);

  // Five keypads: the first four are kept and the fifth is not looked at.
  for (int i = 0; i < 5; ++i) root.MakeNode("/sys/class/input/input" + std::to_string(i) + "/name", "surf_keypad");
  out = StdoutOf([] { EXPECT_EQ(ev_init(), 0); });
  EXPECT_NE(out.find("ev_count = 4\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("input4"), std::string::npos) << out;
  ev_exit();
  // The event files stay, but without a name no device is recognised, so ev_init fails with a
  // count of 0.
  for (int i = 0; i < 5; ++i) std::remove(root.At("/sys/class/input/input" + std::to_string(i) + "/name").c_str());
  out = StdoutOf([] { EXPECT_EQ(ev_init(), -1); });
  EXPECT_NE(out.find("ev_count = 0\n"), std::string::npos);
}

// Descriptor 0 is a descriptor like any other: with standard input closed,
// the touch, diagnostic and keypad devices are opened on it, read and
// closed again.
TEST_F(Touch, DevicesOpenedOnDescriptorZeroAreUsedAndClosed) {
  root.MakeNode(kTouchEvents, EventBytes({{ABS_MT_POSITION_X, 100}}));
  std::string out = StdoutOf([] {
    // The guard frees descriptor 0 for this block, so the next device opened gets it. The check at
    // the end shows that the step closed it again.
    StandardInputClosed closed;
    EXPECT_EQ(evt_open(), 1);
    EXPECT_EQ(touched_ps_test(), 1);
    EXPECT_FALSE(StandardInputClosed::ZeroOpen());
  });
  EXPECT_NE(out.find("POLLIN begin to read ps :0x:100,y:0"), std::string::npos) << out.substr(0, 200);
  {
    // This block checks evt_close by itself; in the block before, the position test did the
    // closing.
    StandardInputClosed closed;
    EXPECT_EQ(evt_open(), 1);
    EXPECT_EQ(evt_close(), 1);
    EXPECT_FALSE(StandardInputClosed::ZeroOpen());
  }

  root.MakeNode(kDiag, "Test PASS!");
  char buffer[3000] = {};
  {
    StandardInputClosed closed;
    EXPECT_EQ(get_touchScreen_data(buffer), 1);
    EXPECT_FALSE(StandardInputClosed::ZeroOpen());
  }
  EXPECT_STREQ(buffer, "Test PASS!");

  root.MakeNode("/sys/class/input/input0/name", "surf_keypad\n");
  // This replaces the touch event made earlier under the same path, so the code 116 read below can
  // come only from the keypad layer.
  root.MakeNode("/dev/input/event0", EventBytes({{116, 1}}));
  out = StdoutOf([] {
    StandardInputClosed closed;
    EXPECT_EQ(ev_init(), 0);
    input_event ev{};
    EXPECT_EQ(ev_get(&ev, 1), 0);
    EXPECT_EQ(ev.code, 116);
    ev_exit();
    EXPECT_FALSE(StandardInputClosed::ZeroOpen());
  });
  EXPECT_NE(out.find("ev_count = 1\n"), std::string::npos) << out;
}
