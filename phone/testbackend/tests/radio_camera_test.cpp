#include <gtest/gtest.h>
#include <standin/Dastrel.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Capture.h"
#include "LogCapture.h"
#include "SeamTrace.h"
#include "TestRoot.h"

extern "C" {
// Declared by hand with C linkage, which carries no parameter types: a signature that drifts from
// its definition still links and then misbehaves at run time.
int ft_cit_bt_open(void);
int ft_cit_bt_close(void);
int ft_cit_bt_enter_test_mode(void);
int ft_cit_bt_enter_discoverable_mode(void);
int ft_cit_bt_tx_start(int channel, int power);
int ft_cit_bt_cw(int channel, int power);
int ft_cit_bt_tx_stop(void);
int ft_cit_bt_search(char* out);
int ft_cit_bt_read_addr(char* out);
int ft_cit_fm_open(void);
int ft_cit_fm_close(void);
int ft_cit_fm_audio_device(void);
int ft_cit_fm_set_frequency(int code);
int ft_cit_fm_adjust_volume(int code);
int ft_cit_fm_get_frequency(char* out);
int ft_cit_camera_start_preview(void);
int ft_cit_camera_start_preview1(void);
int ft_cit_camera_stop_preview(void);
int ft_cit_camera_start_autofocus(void);
int ft_cit_camera_take_photo(int width, int height);
int ft_cit_camera_take_mtf_photo(void);
int ft_cit_camera_take_blemish_photo(void);
int ft_cit_camera_read_picture(char* buffer, int offset, int size);
int ft_cit_camera_detect_picture(void);
int ft_cit_camera_delete_picture(void);
}

using Commands = std::vector<std::string>;

namespace {

const char kPrepare[] = "hcitool cmd 0x3F 0x000B 0x01 0x1B 0x01 0x00";
// The leading blank is part of the expected command, since commands are compared as whole strings.
const char kReset[] = " hcitool cmd 0x03 0x0003";

struct Case {
  const char* what;
  std::function<int()> call;
  // The complete list in order; an empty one demands that nothing was run.
  Commands commands;
  int result;
};

// Rows run in the given order against the same process state, and the trace is cleared before
// each, so a row sees its own commands alone. The printed text is captured and dropped.
void RunCases(testkit::SeamTrace& trace, std::vector<Case> cases) {
  for (auto& c : cases) {
    trace.Clear();
    int result = 99;
    StdoutOf([&] { result = c.call(); });
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(trace.Commands(), c.commands) << c.what;
  }
}

}  // namespace

// In order: the stop after each start uses the kept channel and power 0.
TEST(Bluetooth, StepsRunTheirCommands) {
  testkit::TestRoot root;
  testkit::SeamTrace trace;
  // Channel and power appear in hex without padding: 79 becomes 0x4f and 10 becomes 0xa. A stop
  // repeats the kept channel with power 0x0 and keeps the 0x05 of a tx or the 0x04 of a cw. It
  // also forgets the test, so a second stop runs nothing. Channel 0 counts as a running test like
  // any other, and the refused starts after it must not replace it.
  RunCases(trace, {
      {"open", ft_cit_bt_open, {"bttest enable", "/system/xbin/hcitool scan > /data/ft_bt_search.txt"}, 0},
      {"close", ft_cit_bt_close, {"bttest disable"}, 0},
      {"test mode", ft_cit_bt_enter_test_mode,
       {"hcitool cmd 0x06, 0x0003", "hcitool cmd 0x03, 0x0005, 0x02, 0x00, 0x02", "hcitool cmd 0x03, 0x001A, 0x03",
        "hcitool cmd 0x03, 0x0020, 0x00", "hcitool cmd 0x03, 0x0022, 0x00"}, 0},
      {"discoverable", ft_cit_bt_enter_discoverable_mode, {"hciconfig hci0 piscan"}, 0},
      {"stop, nothing running", ft_cit_bt_tx_stop, {}, 0},
      {"tx 79/9", [] { return ft_cit_bt_tx_start(79, 9); },
       {kPrepare, kReset, "/system/xbin/hcitool cmd 0x3F 0x0004 0x05 0x4f 0x9 0x05  0x20 0X00 0X00 0X00 0X00"}, 0},
      {"stop tx", ft_cit_bt_tx_stop,
       {"/system/xbin/hcitool cmd 0x3F 0x0004 0x05 0x4f 0x0 0x05  0x20 0X00 0X00 0X00 0X00"}, 0},
      {"cw 10/3", [] { return ft_cit_bt_cw(10, 3); },
       {kPrepare, kReset, "/system/xbin/hcitool cmd 0x3F 0x0004 0x05 0xa 0x3 0x04 0x20 0x00 0x00 0x00 0x00"}, 0},
      {"stop cw", ft_cit_bt_tx_stop,
       {"/system/xbin/hcitool cmd 0x3F 0x0004 0x05 0xa 0x0 0x04  0x20 0X00 0X00 0X00 0X00"}, 0},
      {"second stop", ft_cit_bt_tx_stop, {}, 0},
      {"tx 0/0", [] { return ft_cit_bt_tx_start(0, 0); },
       {kPrepare, kReset, "/system/xbin/hcitool cmd 0x3F 0x0004 0x05 0x0 0x0 0x05  0x20 0X00 0X00 0X00 0X00"}, 0},
      // Out of range: nothing run, the running test kept.
      {"tx 80/0", [] { return ft_cit_bt_tx_start(80, 0); }, {}, -1},
      {"tx 0/10", [] { return ft_cit_bt_tx_start(0, 10); }, {}, -1},
      {"cw -1/0", [] { return ft_cit_bt_cw(-1, 0); }, {}, -1},
      {"cw 0/-1", [] { return ft_cit_bt_cw(0, -1); }, {}, -1},
      {"stop the 0/0 tx", ft_cit_bt_tx_stop,
       {"/system/xbin/hcitool cmd 0x3F 0x0004 0x05 0x0 0x0 0x05  0x20 0X00 0X00 0X00 0X00"}, 0},
  });
}

// The first line is dropped. From each later line the leading blanks and the first word go, and
// the rest is copied with its line end, followed by a comma; a full stop closes the list. A line
// "\tAA:BB:CC:DD:EE:01\tTester phone\n" gives "Tester phone\n,", an address without a name gives
// just ",", and a last line without a line end gives "Box,".
TEST(Bluetooth, ListsAreTheRestOfEachLineAfterTheHeader) {
  testkit::TestRoot root;
  testkit::SeamTrace trace;
  struct List {
    std::function<int(char*)> call;
    const char* file;
    std::string content;
    std::string want;
  } lists[] = {
      {ft_cit_bt_read_addr, "/data/ft_temp.txt", "Devices:\n\thci0\t00:11:22:33:44:55\n", "00:11:22:33:44:55\n,."},
      {ft_cit_bt_search, "/data/ft_bt_search.txt", "Scanning ...\n", "."},
      {ft_cit_bt_search, "/data/ft_bt_search.txt", "", "."},
      {ft_cit_bt_search, "/data/ft_bt_search.txt",
       "Scanning ...\n\tAA:BB:CC:DD:EE:01\tTester phone\n\tAA:BB:CC:DD:EE:02\n  AA:BB:CC:DD:EE:03   Box", 
       "Tester phone\n,,Box,."},
  };
  for (auto& l : lists) {
    // The text to be parsed is in place before the call, and it replaces the text of the row
    // before.
    root.MakeNode(l.file, l.content);
    char out[1024];
    // With no zero byte in the filler, the string compared below ends where the function put its
    // terminator.
    memset(out, '#', sizeof out);
    std::string printed = StdoutOf([&] { EXPECT_EQ(l.call(out), 0); });
    EXPECT_EQ(std::string(out), l.want);
    EXPECT_NE(printed.find("fp_read_latter\n"), std::string::npos);
  }
  // A search prints its list.
  EXPECT_NE(StdoutOf([] {
              char out[64];
              // Reads the file left by the last row of the table, so a new last row changes the
              // text expected here. The list takes 20 characters and fits the 64.
              ft_cit_bt_search(out);
            }).find("bt_search: Tester phone\n,,Box,.\n"),
            std::string::npos);
  EXPECT_EQ(trace.Commands().back(), "/system/xbin/hcitool scan > /data/ft_bt_search.txt");
}

TEST(Bluetooth, MissingResultFileLeavesTheOutputAlone) {
  testkit::TestRoot root;
  testkit::SeamTrace trace;
  char out[16] = "untouched";
  for (auto call : {ft_cit_bt_search, ft_cit_bt_read_addr}) {
    EXPECT_NE(StdoutOf([&] { EXPECT_EQ(call(out), -1); }).find("open file error\n"), std::string::npos);
    EXPECT_STREQ(out, "untouched");
  }
  // The command goes out before the result file is opened, so it is recorded even though the call
  // fails.
  EXPECT_EQ(trace.Commands(),
            (Commands{"/system/xbin/hcitool scan > /data/ft_bt_search.txt", "hcitool dev > /data/ft_temp.txt"}));
}

// The output carries no size: lines stop at the agreed capacity.
TEST(Bluetooth, ListStopsAtTheOutputCapacity) {
  testkit::TestRoot root;
  testkit::SeamTrace trace;
  std::string many = "Scanning ...\n";
  // A line adds 17 to 19 characters to the list, such as "device number 0\n,", so 200 lines would
  // give well over 3000, far past the limit of 1024.
  for (int i = 0; i < 200; ++i) many += "\tAA:BB:CC:DD:EE:FF\tdevice number " + std::to_string(i) + "\n";
  root.MakeNode("/data/ft_bt_search.txt", many);
  // Larger than the limit on purpose: an overrun lands inside this buffer and shows up at index
  // 1024 instead of damaging other memory.
  std::vector<char> out(4096, '#');
  StdoutOf([&] { EXPECT_EQ(ft_cit_bt_search(out.data()), 0); });
  std::string list = out.data();
  // Strictly less than 1024, which leaves room for the terminator.
  EXPECT_LT(list.size(), 1024u);
  // A list that was cut short still ends with its full stop.
  EXPECT_EQ(list.back(), '.');
  EXPECT_EQ(out[1024], '#');
}

TEST(FmRadio, StepsInjectTheirKeys) {
  testkit::SeamTrace trace;
  std::vector<Case> cases = {
      {"open", ft_cit_fm_open, {"setprop fm.ft-test-enable true", std::string("am start -n ") + QN_FM_RADIO_COMPONENT}, 0},
      {"close", ft_cit_fm_close, {"setprop fm.ft-test-enable false", "input keyevent 9"}, 0},
      {"audio", ft_cit_fm_audio_device, {"input keyevent 8"}, 0},
  };
  // Both ends of the range 10 to 14, a value inside, the neighbours 9 and 15, and a negative code.
  // A code outside the range runs no command but still returns 0.
  for (int code : {9, 10, 12, 14, 15, -10}) {
    Commands want;
    if (code >= 10 && code <= 14) want = {"input keyevent " + std::to_string(code)};
    // The code is captured by value because the lambda is called after this loop has ended.
    cases.push_back({"frequency", [code] { return ft_cit_fm_set_frequency(code); }, want, 0});
  }
  // The same pattern for the volume range 29 to 43.
  for (int code : {28, 29, 35, 43, 44, -29}) {
    Commands want;
    if (code >= 29 && code <= 43) want = {"input keyevent " + std::to_string(code)};
    cases.push_back({"volume", [code] { return ft_cit_fm_adjust_volume(code); }, want, 0});
  }
  RunCases(trace, cases);
  // Seven characters beforehand, so the comparison with "0" also shows that a terminator was
  // written.
  char out[8] = "1234567";
  EXPECT_EQ(ft_cit_fm_get_frequency(out), 0);
  EXPECT_STREQ(out, "0");
}

TEST(Camera, LibraryCallsAndResultsPassThrough) {
  testkit::LogCapture log;
  standin::ResetCamera();
  // Its address is expected among the recorded arguments as a number, which shows that the pointer
  // is handed on unchanged.
  char buffer[4];
  struct Step {
    const char* function;
    std::function<int()> call;
    std::vector<long long> args;
    std::string printed;
  } steps[] = {
      {"FTCamera_StartPreview", ft_cit_camera_start_preview, {}, "ft_cit_camera_start_preview!\n"},
      {"FTCamera_StartPreview1", ft_cit_camera_start_preview1, {}, "ft_cit_camera_start_preview!\n"},
      {"FTCamera_StopPreview", ft_cit_camera_stop_preview, {}, "ft_cit_camera_stop_preview!"},
      {"FTCamera_StartAutoFocus", ft_cit_camera_start_autofocus, {}, ""},
      {"FTCamera_TakePictureWithAutoFocus", [] { return ft_cit_camera_take_photo(640, -480); }, {640, -480}, ""},
      {"FTCamera_TakePictureWithAutoFocus_spec", ft_cit_camera_take_mtf_photo, {1}, ""},
      {"FTCamera_TakePictureWithAutoFocus_spec", ft_cit_camera_take_blemish_photo, {2}, ""},
      {"FTCamera_read_picture", [&] { return ft_cit_camera_read_picture(buffer, 100, 4); },
       {static_cast<long long>(reinterpret_cast<intptr_t>(buffer)), 100, 4}, ""},
  };
  // Grows by 5 per step (-7, -2, 3 and so on up to 28), so no two steps share a result and none
  // equals the initial 0 of got; a stale or fixed return value would be noticed.
  int result = -7;
  for (auto& s : steps) {
    standin::SetCameraResult(s.function, result);
    int got = 0;
    EXPECT_EQ(StdoutOf([&] { got = s.call(); }), s.printed) << s.function;
    EXPECT_EQ(got, result) << s.function;
    auto calls = standin::TakeCameraCalls();
    // Fatal, because the lines below index the first call.
    ASSERT_EQ(calls.size(), 1u) << s.function;
    EXPECT_EQ(calls[0].function, s.function);
    EXPECT_EQ(calls[0].args, s.args) << s.function;
    result += 5;
  }
  // Of these steps the autofocus one alone logs, with one line on entry and one on exit.
  std::vector<standin::LogLine> want = {{6, "", "ft_cit_camera_start_autofocus E\n"},
                                        {6, "", "ft_cit_camera_start_autofocus X\n"}};
  EXPECT_EQ(log.Lines(), want);
  // The results set above are held by the library, not by this test, and would otherwise remain
  // for later tests.
  standin::ResetCamera();
}

// The rows form one story: delete and detect fail while there is no picture, the third row creates
// the file and finds it, the delete then succeeds, and a last detect fails again. An empty file is
// enough to count as a picture. Errno 2 is ENOENT.
TEST(Camera, PictureIsDetectedAndDeleted) {
  testkit::TestRoot root;
  struct Step {
    std::function<int()> call;
    int result;
    std::string printed;
  } steps[] = {
      {ft_cit_camera_delete_picture, -1, "remove failed!errno=2\n"},
      {ft_cit_camera_detect_picture, -1, "open failed!\n"},
      {[&] {
         root.MakeNode("/data/ftcamera.jpg", "");
         return ft_cit_camera_detect_picture();
       },
       0, "open success!\n"},
      {ft_cit_camera_delete_picture, 0, "remove success!\n"},
      {ft_cit_camera_detect_picture, -1, "open failed!\n"},
  };
  for (auto& s : steps) {
    int got = 99;
    EXPECT_EQ(StdoutOf([&] { got = s.call(); }), s.printed);
    EXPECT_EQ(got, s.result);
  }
  EXPECT_FALSE(root.Exists("/data/ftcamera.jpg"));
}
