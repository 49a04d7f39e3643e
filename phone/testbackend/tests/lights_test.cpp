/*
 * Runs the light functions against a scratch root of plain files and compares three things per
 * call: the text left in the nodes, the text printed and the result. The fixture creates the nodes
 * and moves into the root, a test calls a function under a stdout capture, and Writes() then
 * collects and empties the nodes so the next call starts clean. BatteryLight adds a sleep hook
 * that notes the LED contents at each wait, which puts writes and waits into one ordered event
 * list.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <map>

#include "Capture.h"
#include "LedNodes.h"
#include "LogCapture.h"
#include "SeamTrace.h"
#include "TestRoot.h"
#include "Varnoc.h"

using namespace led_nodes;

namespace {

// Drives both the creation of the nodes and the search for writes. A node left out of this list
// would not exist for the writers, and Writes() would not notice a stray write to it.
const char* const kAllNodes[] = {kBacklight, kFbBlank, kKeyboard, kTorch,  kButton, kMusic,
                                 kRed,       kYellow,  kGreen,    kVibratorLevel};

// Every light node present and empty; the working folder is the root, so
// the music LED's relative path lands on the same file as its absolute one.
class Lights : public testing::Test {
 protected:
  testkit::TestRoot root;
  testkit::LogCapture log;
  char oldCwd[4096] = {};
  void SetUp() override {
    for (const char* n : kAllNodes) root.MakeNode(n);
    ASSERT_NE(getcwd(oldCwd, sizeof oldCwd), nullptr);
    // The working folder belongs to the whole process, so TearDown has to undo this or later tests
    // would start inside a folder of this test.
    ASSERT_EQ(chdir(root.Dir().c_str()), 0);
  }
  void TearDown() override { EXPECT_EQ(chdir(oldCwd), 0); }
  // What each node received since the last look (non-empty ones only).
  std::map<std::string, std::string> Writes() {
    std::map<std::string, std::string> out;
    for (const char* n : kAllNodes) {
      // Take empties the node as it reads it; with Read, the text of one table row would still be
      // there for the next.
      std::string s = root.Take(n);
      // Leaving out untouched nodes lets a case list just what it expects, and a write to any
      // other node in the list then breaks the comparison. An empty write looks the same as no
      // write.
      if (!s.empty()) out[n] = s;
    }
    return out;
  }
};

struct WriterCase {
  const char* what;
  std::function<int()> call;
  // Node path to the exact text expected in it, with no line end added.
  std::map<std::string, std::string> writes;
};

}  // namespace

// Worked values from the rows: backlight steps 1 and 9 give 26 and 234, which is 26 per step,
// while step 0 gives 255. A level of 0 puts 1 in the blanking node; 100 and -4 put 0 there. For
// ft_cit_leds_type, codes 0 to 5 are on/off pairs for red, yellow and green, and codes 6 to 9
// write the code minus 6 to the music node, so 9 writes 3.
TEST_F(Lights, WriterTable) {
  const WriterCase cases[] = {
      {"bg_light(0)", [] { return ft_cit_leds_bg_light(0); }, {{kBacklight, "0"}, {kFbBlank, "1"}}},
      {"bg_light(100)", [] { return ft_cit_leds_bg_light(100); }, {{kBacklight, "100"}, {kFbBlank, "0"}}},
      {"bg_light(-4)", [] { return ft_cit_leds_bg_light(-4); }, {{kBacklight, "-4"}, {kFbBlank, "0"}}},
      {"bg_on(0)", [] { return ft_cit_leds_turn_bg_light_on(0); }, {{kBacklight, "255"}}},
      {"bg_on(1)", [] { return ft_cit_leds_turn_bg_light_on(1); }, {{kBacklight, "26"}}},
      {"bg_on(9)", [] { return ft_cit_leds_turn_bg_light_on(9); }, {{kBacklight, "234"}}},
      {"bg_off", [] { return ft_cit_leds_turn_bg_light_off(); }, {{kBacklight, "0"}}},
      {"kb(77)", [] { return ft_cit_leds_kb_light(77); }, {{kKeyboard, "77"}}},
      {"kb_on", [] { return ft_cit_leds_turn_kb_light_on(); }, {{kKeyboard, "48"}}},
      {"kb_off", [] { return ft_cit_leds_turn_kb_light_off(); }, {{kKeyboard, "0"}}},
      {"flash(5)", [] { return ft_cit_leds_flash_light(5); }, {{kTorch, "255"}}},
      {"flash(0)", [] { return ft_cit_leds_flash_light(0); }, {{kTorch, "0"}}},
      {"flash_on", [] { return ft_cit_leds_turn_flash_light_on(); }, {{kTorch, "255"}}},
      {"flash_off", [] { return ft_cit_leds_turn_flash_light_off(); }, {{kTorch, "0"}}},
      {"keypad_on", [] { return ft_cit_leds_keypad_on(); }, {{kButton, "1"}}},
      {"keypad_off", [] { return ft_cit_leds_keypad_off(); }, {{kButton, "0"}}},
      {"music(3)", [] { return ft_cit_leds_music(3); }, {{kMusic, "3"}}},
      {"vib_level(INT_MIN)", [] { return ft_set_vibrator_level(INT_MIN); }, {{kVibratorLevel, "-2147483648"}}},
      {"type(0)", [] { return ft_cit_leds_type(0); }, {{kRed, "1"}}},
      {"type(1)", [] { return ft_cit_leds_type(1); }, {{kRed, "0"}}},
      {"type(2)", [] { return ft_cit_leds_type(2); }, {{kYellow, "1"}}},
      {"type(3)", [] { return ft_cit_leds_type(3); }, {{kYellow, "0"}}},
      {"type(4)", [] { return ft_cit_leds_type(4); }, {{kGreen, "1"}}},
      {"type(5)", [] { return ft_cit_leds_type(5); }, {{kGreen, "0"}}},
      {"type(6)", [] { return ft_cit_leds_type(6); }, {{kMusic, "0"}}},
      {"type(7)", [] { return ft_cit_leds_type(7); }, {{kMusic, "1"}}},
      {"type(8)", [] { return ft_cit_leds_type(8); }, {{kMusic, "2"}}},
      {"type(9)", [] { return ft_cit_leds_type(9); }, {{kMusic, "3"}}},
  };
  for (const auto& c : cases) {
    // Starts at a value the rows do not expect, so the 0 must come from the call.
    int r = 1;
    std::string out = StdoutOf([&] { r = c.call(); });
    EXPECT_EQ(r, 0) << c.what;
    EXPECT_EQ(Writes(), c.writes) << c.what;
    std::string lines;
    for (const auto& w : c.writes) lines += "ft write: " + w.second + "\n";
    // The map is sorted by path, not by time of writing, so with two nodes the expected lines
    // could come out in the wrong order. Printed text is therefore compared for single writes
    // alone.
    if (c.writes.size() < 2) {
      EXPECT_EQ(out, lines) << c.what;
    }
  }
  // The neighbours of the accepted range 0 to 9 on both sides: the result is -1 and no node is
  // touched.
  const WriterCase refused[] = {
      {"bg_on(10)", [] { return ft_cit_leds_turn_bg_light_on(10); }, {}},
      {"bg_on(-1)", [] { return ft_cit_leds_turn_bg_light_on(-1); }, {}},
      {"type(10)", [] { return ft_cit_leds_type(10); }, {}},
      {"type(-1)", [] { return ft_cit_leds_type(-1); }, {}},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(c.call(), -1) << c.what;
    EXPECT_TRUE(Writes().empty()) << c.what;
  }
}

TEST_F(Lights, LogLinesOfTheBacklightSteps) {
  ft_cit_leds_bg_light(7);
  // Step 12 is beyond the accepted 9, yet its log line is still expected: a refused step is logged
  // too.
  ft_cit_leds_turn_bg_light_on(12);
  std::vector<standin::LogLine> want = {{6, "", "ft_cit_leds_bg_light val=7 \n"},
                                        {6, "", "ft_cit_leds_turn_bg_light_on val=12 \n"}};
  EXPECT_EQ(log.Lines(), want);
}

TEST_F(Lights, MissingNodeGivesMinusOneWithItsDebugLine) {
  unlink(root.At(kTorch).c_str());
  std::string out = StdoutOf([&] { EXPECT_EQ(ft_cit_leds_flash_light(1), -1); });
  // Errno 2 is ENOENT. The same text, line end included, is expected on stdout and in the log.
  std::string line = std::string(kTorch) + ", open to write failed! Errno = 2\n";
  EXPECT_EQ(out, line);
  std::vector<standin::LogLine> want = {{3, "FT_CIT", line}};
  EXPECT_EQ(log.Lines(), want);
  EXPECT_FALSE(root.Exists(kTorch));
}

// The result follows the backlight write alone. With the blanking node gone the call still gives
// 0; with the backlight node gone it gives -1, but the blanking node receives its 1 all the same,
// so the first failure does not stop the second write.
TEST_F(Lights, BacklightResultIgnoresTheBlanking) {
  unlink(root.At(kFbBlank).c_str());
  EXPECT_EQ(ft_cit_leds_bg_light(0), 0);
  EXPECT_EQ(root.Read(kBacklight), "0");
  unlink(root.At(kBacklight).c_str());
  root.MakeNode(kFbBlank);
  EXPECT_EQ(ft_cit_leds_bg_light(0), -1);
  EXPECT_EQ(root.Read(kFbBlank), "1");
}

// The battery light: what each LED holds at each wait shows the order of
// writes and sleeps; no sleep really waits.
class BatteryLight : public Lights {
 protected:
  testkit::SeamTrace trace;
  void SetUp() override {
    Lights::SetUp();
    trace.OnSleep([this](unsigned long long) {
      // Read leaves the contents in place, so looking at a wait does not disturb what Writes()
      // collects afterwards.
      trace.Note("red=" + root.Read(kRed) + " yellow=" + root.Read(kYellow) + " green=" + root.Read(kGreen));
    });
  }
};

// With 2 seconds on and 3 off, the order is: write 1, wait 2000000, write 0, wait 3000000. Each
// note follows its sleep event and shows the LED as it stands during that wait.
TEST_F(BatteryLight, OneBlinkWithItsWaits) {
  std::string out = StdoutOf([&] { EXPECT_EQ(ft_cit_leds_battery_light(0xFF00, 1, 2, 3), 0); });
  std::vector<std::string> want = {"sleep: 2000000", "red= yellow= green=1", "sleep: 3000000",
                                   "red= yellow= green=0"};
  EXPECT_EQ(trace.Events(), want);
  EXPECT_EQ(out, "enter ft_cit_leds_battery_light! \nft write: 1\nft write: 0\n");
}

// Both waits still take place, with length 0, and the blink still ends with the LED off.
TEST_F(BatteryLight, NegativeSecondsCountAsZero) {
  EXPECT_EQ(ft_cit_leds_battery_light(0xFF0000, 1, -1, INT_MIN), 0);
  EXPECT_EQ(trace.Sleeps(), (std::vector<unsigned long long>{0, 0}));
  EXPECT_EQ(root.Read(kRed), "0");  // each write opens the node afresh
}

TEST_F(BatteryLight, ModesAndCodes) {
  struct Case {
    // Unsigned because codes such as 0xF000FF00 do not fit an int, and the braces below would
    // reject the narrowing. The call casts the bits back to int.
    unsigned colour;
    int mode;
    int result;
    std::map<std::string, std::string> writes;
    size_t sleeps;
  } cases[] = {
      {0xFF, 0, 0, {{kYellow, "1"}}, 0},
      {0xFF0000, 0, 0, {{kRed, "1"}}, 0},
      {0xF000FF00, 2, 0, {{kGreen, "0"}}, 0},   // off code, no mode step
      {0xF000FF00, 0, -1, {{kGreen, "0"}}, 0},  // mode 0 has no LED to light
      {0xF0FF0000, 1, -1, {{kRed, "0"}}, 2},
      {0xF00000FF, 2, 0, {{kYellow, "0"}}, 0},
      {0x00FF00FF, 0, -1, {}, 0},               // unknown code touches nothing
      {0xFF00, 5, -1, {}, 0},                   // on code, unknown mode
      {0xFF00, -1, -1, {}, 0},
  };
  for (const auto& c : cases) {
    // The trace keeps growing otherwise, and the two sleeps of the blinking row would be counted
    // again in the rows after it.
    trace.Clear();
    EXPECT_EQ(ft_cit_leds_battery_light(static_cast<int>(c.colour), c.mode, 1, 1), c.result)
        << std::hex << c.colour << " mode " << c.mode;
    EXPECT_EQ(Writes(), c.writes) << std::hex << c.colour << " mode " << c.mode;
    EXPECT_EQ(trace.Sleeps().size(), c.sleeps) << std::hex << c.colour;
  }
}

TEST_F(BatteryLight, FailedWriteInTheBlinkFailsTheStep) {
  unlink(root.At(kGreen).c_str());
  EXPECT_EQ(ft_cit_leds_battery_light(0xFF00, 1, 1, 1), -1);
  // A failed write does not cut the blink short: both waits happen and the failure shows in the
  // result.
  EXPECT_EQ(trace.Sleeps().size(), 2u);
}
