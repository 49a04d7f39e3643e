// The camera controls against the fake driver: what each action prints and
// which control values reach the driver, the query outcomes, the command
// and HDR records byte for byte, and the zoom.
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "CameraFixture.h"
#include "ConsoleState.h"
#include "Controls.h"
#include "MenuLoop.h"
#include "Streams.h"

using Lines = std::vector<std::string>;

namespace {

// "#n VIDIOC_S_CTRL X v" without the descriptor label.
Lines WithoutLabels(const Lines& lines) {
  // A line without a space is kept whole, since npos + 1 wraps round to 0. "#2 VIDIOC_S_CTRL
  // CONTRAST 6" becomes "VIDIOC_S_CTRL CONTRAST 6", so expectations need not know which descriptor
  // was used.
  Lines out;
  for (const auto& l : lines) out.push_back(l.substr(l.find(' ') + 1));
  return out;
}

// The level sits in the upper 16 bits and the constant 6 in the lower ones. The shift is done on
// an unsigned value so that a negative level is well defined: 1 gives 65542 and -1 gives
// 0xFFFF0006, which reads as -65530.
int32_t EvValue(int level) { return static_cast<int32_t>((static_cast<uint32_t>(level) << 16) | 6u); }

// The log shows the value as a signed decimal, so level -1 is expected as "VIDIOC_S_CTRL EXPOSURE
// -65530".
std::string EvSent(int level) { return "VIDIOC_S_CTRL EXPOSURE " + std::to_string(EvValue(level)); }

}  // namespace

// Base for the control tests. An action runs through Run, which yields the printed text, and Sent
// then yields the control writes it caused. Reading the requests also consumes them, so a test
// must read or drop the earlier ones before it checks a later step.
class ControlsTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    OpenPreviewDescriptor();
    // Drops what the set-up itself requested, so that the first Sent() of a test holds only the
    // test's own writes.
    Requests();
  }
  // Runs the calls; what they printed, and the controls they sent.
  std::string Run(const std::vector<std::function<int()>>& calls) {
    // One capture spans all the calls, so their texts come back joined in call order. The return
    // values are dropped here; a test that needs one calls the action directly.
    return Stdout([&] {
      for (const auto& c : calls) c();
    });
  }
  // Only control writes are kept, so the queries an action makes first do not show up in the
  // expected lists.
  Lines Sent() { return WithoutLabels(Requests("VIDIOC_S_CTRL")); }
};

// The expected lists fix the starting levels as well: brightness 3, contrast and saturation 5, EV
// 0. A step beyond a limit changes the message but still sends the limit value again, which is why
// each list of writes is as long as its list of calls.
TEST_F(ControlsTest, StepsPrintTheLevelAndSendIt) {
  struct Case {
    const char* what;
    std::vector<std::function<int()>> calls;
    std::string printed;
    Lines sent;
  };
  const std::vector<Case> cases = {
      {"brightness to its maximum and one more",
       {brightness_up, brightness_up, brightness_up, brightness_up},
       "Increase BRIGHTNESS to 4\nIncrease BRIGHTNESS to 5\nIncrease BRIGHTNESS to 6\nReached max BRIGHTNESS. \n",
       {"VIDIOC_S_CTRL BRIGHTNESS 4", "VIDIOC_S_CTRL BRIGHTNESS 5", "VIDIOC_S_CTRL BRIGHTNESS 6",
        "VIDIOC_S_CTRL BRIGHTNESS 6"}},
      {"brightness down past 0",
       {brightness_down, brightness_down, brightness_down, brightness_down},
       "Decrease BRIGHTNESS to 2\nDecrease BRIGHTNESS to 1\nDecrease BRIGHTNESS to 0\nReached min BRIGHTNESS. \n",
       {"VIDIOC_S_CTRL BRIGHTNESS 2", "VIDIOC_S_CTRL BRIGHTNESS 1", "VIDIOC_S_CTRL BRIGHTNESS 0",
        "VIDIOC_S_CTRL BRIGHTNESS 0"}},
      {"contrast up to 10 and one more",
       {contrast_up, contrast_up, contrast_up, contrast_up, contrast_up, contrast_up},
       "Increase CONTRAST to 6\nIncrease CONTRAST to 7\nIncrease CONTRAST to 8\nIncrease CONTRAST to 9\n"
       "Increase CONTRAST to 10\nReached max CONTRAST. \n",
       {"VIDIOC_S_CTRL CONTRAST 6", "VIDIOC_S_CTRL CONTRAST 7", "VIDIOC_S_CTRL CONTRAST 8",
        "VIDIOC_S_CTRL CONTRAST 9", "VIDIOC_S_CTRL CONTRAST 10", "VIDIOC_S_CTRL CONTRAST 10"}},
      {"saturation down one", {saturation_down}, "Decrease saturation to 4\n", {"VIDIOC_S_CTRL SATURATION 4"}},
      {"EV up: level 1 over 6", {ev_up}, "Increase EV to 1\n", {"VIDIOC_S_CTRL EXPOSURE 65542"}},
  };
  for (const Case& c : cases) {
    // The levels outlive a call, so each case needs a new start: the first one leaves brightness
    // at 6, while the second expects its first step down to reach 2.
    Fresh();
    EXPECT_EQ(Run(c.calls), c.printed) << c.what;
    EXPECT_EQ(Sent(), c.sent) << c.what;
  }
}

TEST_F(ControlsTest, EvDownToItsMinimumSendsNegativeFractions) {
  std::string want;
  Lines sent;
  // Eleven steps lead from 0 to -11. The twelfth call below meets the limit, prints the minimum
  // message and sends -11 once more.
  for (int level = -1; level >= -11; --level) {
    want += "Decrease EV to " + std::to_string(level) + "\n";
    sent.push_back(EvSent(level));
  }
  want += "Reached min EV. \n";
  sent.push_back(EvSent(-11));
  EXPECT_EQ(Run(std::vector<std::function<int()>>(12, ev_down)), want);
  EXPECT_EQ(Sent(), sent);
  // The expected writes come from EvValue itself, so this ties the helper to a literal bit
  // pattern: 0xFFFF in the upper half for -1, and 6 in the lower.
  EXPECT_EQ(EvValue(-1), static_cast<int32_t>(0xFFFF0006u));
}

// EINVAL and a disabled control read as not supported, and the level still
// moves; a query that fails otherwise ends the program with status 1.
TEST_F(ControlsTest, QueryOutcomes) {
  // The query fails with EINVAL here, while the contrast control below answers its query but is
  // flagged disabled. Both must end in the same "not supported" text without a write.
  node->controls[V4L2_CID_BRIGHTNESS].query_error = EINVAL;
  node->controls[V4L2_CID_CONTRAST].disabled = true;
  EXPECT_EQ(Run({brightness_up, brightness_up, contrast_down}),
            "Increase BRIGHTNESS to 4\nV4L2_CID_BRIGHTNESS is not supported\n"
            "Increase BRIGHTNESS to 5\nV4L2_CID_BRIGHTNESS is not supported\n"
            "Decrease CONTRAST to 4\nV4L2_CID_contrast is not supported\n");
  EXPECT_EQ(Sent(), Lines{});
  // The level is moved before the query is made, so two refused steps still take it from 3 to 5.
  EXPECT_EQ(control_levels.brightness, 5);

  node->controls[V4L2_CID_FOCUS_AUTO].query_error = EINVAL;
  EXPECT_EQ(Run({start_auto_focus}), "V4L2_CID_FOCUS_AUTO is not supported\n");
  // With the query error lifted, the same action prints nothing and sends 2, which shows that the
  // refusal was not remembered.
  node->controls[V4L2_CID_FOCUS_AUTO].query_error = 0;
  EXPECT_EQ(Run({start_auto_focus}), "");
  EXPECT_EQ(Sent(), Lines{"VIDIOC_S_CTRL PRIVATE+10 2"});

  // Now the query succeeds and the write itself fails. This is reported and returned as -1, and
  // does not end the program as a failed query does.
  node->controls[V4L2_CID_SATURATION].set_error = EBUSY;
  int result = 0;
  // The outer capture only swallows the step's own text; the inner one checks the error message,
  // which goes to stderr.
  Stdout([&] { EXPECT_EQ(Stderr([&] { result = saturation_up(); }), "VIDIOC_S_CTRL: Device or resource busy\n"); });
  EXPECT_EQ(result, -1);

  node->controls[V4L2_CID_EXPOSURE].query_error = EIO;
  // The exit happens in a child process, so the test program survives it, and changes ev_up makes
  // there are not seen here. The text is matched as a pattern against the child's stderr.
  EXPECT_EXIT(ev_up(), testing::ExitedWithCode(1), "VIDIOC_QUERYCTRL: Input/output error");
}

// The first call of each cycle moves on from the initial 0 and does not send it. The counts run
// far enough to show the wrap: LED has four states, so five calls give 1, 2, 3, 0, 1.
TEST_F(ControlsTest, CyclesFromTheirFirstUse) {
  struct Case {
    const char* what;
    std::function<int()> call;
    int times;
    std::string printed;
    Lines sent;
  };
  const std::vector<Case> cases = {
      {"LED off/auto/on/torch", next_led_mode, 5, "",
       {"VIDIOC_S_CTRL PRIVATE+3 1", "VIDIOC_S_CTRL PRIVATE+3 2", "VIDIOC_S_CTRL PRIVATE+3 3",
        "VIDIOC_S_CTRL PRIVATE+3 0", "VIDIOC_S_CTRL PRIVATE+3 1"}},
      {"strobe flash", next_strobe_flash, 4, "",
       {"VIDIOC_S_CTRL PRIVATE+15 1", "VIDIOC_S_CTRL PRIVATE+15 2", "VIDIOC_S_CTRL PRIVATE+15 0",
        "VIDIOC_S_CTRL PRIVATE+15 1"}},
      {"anti flicker: 50 Hz is 2, 60 Hz is 1", next_anti_flicker, 4,
       "Set anti flicking 50HzSet anti flicking 60HzTurn off anti flickingSet anti flicking 50Hz",
       {"VIDIOC_S_CTRL POWER_LINE_FREQUENCY 2", "VIDIOC_S_CTRL POWER_LINE_FREQUENCY 1",
        "VIDIOC_S_CTRL POWER_LINE_FREQUENCY 0", "VIDIOC_S_CTRL POWER_LINE_FREQUENCY 2"}},
      {"HJR with the ISO that follows", toggle_hjr, 2, "",
       {"VIDIOC_S_CTRL PRIVATE+2 1", "VIDIOC_S_CTRL PRIVATE+6 1", "VIDIOC_S_CTRL PRIVATE+2 0",
        "VIDIOC_S_CTRL PRIVATE+6 0"}},
  };
  for (const Case& c : cases) {
    Fresh();
    // The same action is repeated in one run, because the position in the cycle is state kept
    // between calls.
    EXPECT_EQ(Run(std::vector<std::function<int()>>(c.times, c.call)), c.printed) << c.what;
    EXPECT_EQ(Sent(), c.sent) << c.what;
  }
  // Twelve effects from a new start: 1 to 11, then back to 0 on the twelfth call.
  Fresh();
  Lines effects;
  for (int e : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}) effects.push_back("VIDIOC_S_CTRL PRIVATE+1 " + std::to_string(e));
  Run(std::vector<std::function<int()>>(12, next_special_effect));
  EXPECT_EQ(Sent(), effects);
}

TEST_F(ControlsTest, ChoicesSendTheirValues) {
  // The captured stderr must hold just the two luma lines, so this also checks that the other
  // choices write nothing there.
  std::string err = Stderr([&] {
    // Choices 1 and 2 switch automatic white balance on and off, and 3 to 5 each send a fixed
    // temperature. Each choice makes one write.
    for (int v = 1; v <= 5; ++v) set_white_balance(v);
    for (int v = 1; v <= 3; ++v) set_exposure_metering(v);
    for (int v : {1, 7}) set_iso(v);
    // Best-shot choices go through a table and are not simply reduced by one: 1 sends 0, 3 sends
    // 4, 4 sends 3 and 18 sends 18.
    for (int v : {1, 3, 4, 18}) set_bestshot_mode(v);
    luma_adaptation_on();
    luma_adaptation_off();
    set_backlight_detection(1);
    set_backlight_detection(0);
    set_snow_detection(1);
    set_snow_detection(0);
  });
  EXPECT_EQ(err, "Enabling Luma Adaptation\nDisabling Luma Adaptation\n");
  EXPECT_EQ(Sent(), (Lines{"VIDIOC_S_CTRL AUTO_WHITE_BALANCE 1",
                           "VIDIOC_S_CTRL AUTO_WHITE_BALANCE 0",
                           "VIDIOC_S_CTRL WHITE_BALANCE_TEMPERATURE 6500",
                           "VIDIOC_S_CTRL WHITE_BALANCE_TEMPERATURE 2800",
                           "VIDIOC_S_CTRL WHITE_BALANCE_TEMPERATURE 4200",
                           "VIDIOC_S_CTRL PRIVATE+5 0",
                           "VIDIOC_S_CTRL PRIVATE+5 1",
                           "VIDIOC_S_CTRL PRIVATE+5 2",
                           "VIDIOC_S_CTRL PRIVATE+6 0",
                           "VIDIOC_S_CTRL PRIVATE+6 6",
                           // best-shot: the mode numbers of entries A, C, D and R
                           "VIDIOC_S_CTRL PRIVATE+9 0",
                           "VIDIOC_S_CTRL PRIVATE+9 4",
                           "VIDIOC_S_CTRL PRIVATE+9 3",
                           "VIDIOC_S_CTRL PRIVATE+9 18",
                           "VIDIOC_S_CTRL PRIVATE+8 1",
                           "VIDIOC_S_CTRL PRIVATE+8 0",
                           "VIDIOC_S_CTRL PRIVATE+11 1",
                           "VIDIOC_S_CTRL PRIVATE+11 0",
                           "VIDIOC_S_CTRL PRIVATE+12 1",
                           "VIDIOC_S_CTRL PRIVATE+12 0"}));
  // A choice past the last entry is refused before any request is made, so the check below finds
  // no write at all.
  EXPECT_EQ(set_white_balance(6), -EINVAL);
  EXPECT_EQ(set_bestshot_mode(19), -EINVAL);
  EXPECT_EQ(Sent(), Lines{});
}

// Before the first range set-up the sharpness range is all zero: a step up
// gives 0, a step down changes nothing; then steps of 5 within 0..30.
TEST_F(ControlsTest, SharpnessWithinItsRange) {
  Run({sharpness_down, sharpness_up});
  EXPECT_EQ(Sent(), (Lines{"VIDIOC_S_CTRL SHARPNESS 10", "VIDIOC_S_CTRL SHARPNESS 0"}));
  // From 20 the steps give 25 and 30, the third step up is held at 30 and sent again, and the step
  // down returns to 25.
  control_levels.sharpness = 20;
  init_control_ranges();
  // Setting up the ranges talks to the driver too; those requests are dropped before the steps are
  // checked.
  Requests();
  Run({sharpness_up, sharpness_up, sharpness_up, sharpness_down});
  EXPECT_EQ(Sent(), (Lines{"VIDIOC_S_CTRL SHARPNESS 25", "VIDIOC_S_CTRL SHARPNESS 30", "VIDIOC_S_CTRL SHARPNESS 30",
                           "VIDIOC_S_CTRL SHARPNESS 25"}));
}

// A failed read prints the request's failure and no value line.
TEST_F(ControlsTest, GetControlValue) {
  node->controls[V4L2_CID_WHITE_BALANCE_TEMPERATURE].value = 5000;
  node->controls[V4L2_CID_SHARPNESS].value = 15;
  // The title has no line end, so the value text follows it directly. The two literals are joined
  // by the compiler and kept apart only to show the two prints.
  EXPECT_EQ(Stdout([] { get_control_value(2); }),
            "You chose WHITE_BALANCE_TEMPERATURE" "The chosen control feature's value is 5000\n");
  EXPECT_EQ(Stdout([] { get_control_value(7); }), "You chose sharpness value" "The chosen control feature's value is 15\n");
  EXPECT_EQ(Requests("VIDIOC_G_CTRL").size(), 2u);
  node->controls[V4L2_CID_BRIGHTNESS].get_error = EIO;
  int result = 0;
  // The captures are nested so that one failing call yields both streams: err is filled inside the
  // outer capture, and out receives the title printed before the read failed.
  std::string err, out = Stdout([&] { err = Stderr([&] { result = get_control_value(3); }); });
  EXPECT_EQ(out, "You chose brightness value");
  EXPECT_EQ(err, "VIDIOC_G_CTRL: Input/output error\n");
  EXPECT_EQ(result, -1);
}

TEST_F(ControlsTest, AutoFrameRateOnlyInAutomaticExposure) {
  EXPECT_EQ(Run({toggle_auto_frame_rate, toggle_auto_frame_rate}),
            "V4L2_CID_EXPOSURE_AUTO_PRIORITY changed to 1\nV4L2_CID_EXPOSURE_AUTO_PRIORITY changed to 0\n");
  EXPECT_EQ(Sent(), (Lines{"VIDIOC_S_CTRL EXPOSURE_AUTO_PRIORITY 1", "VIDIOC_S_CTRL EXPOSURE_AUTO_PRIORITY 0"}));
  // Shutter priority also lets the toggle through, so the setting goes from 0 to 1 again. Manual
  // exposure, below, does not.
  node->controls[V4L2_CID_EXPOSURE_AUTO].value = V4L2_EXPOSURE_SHUTTER_PRIORITY;
  EXPECT_EQ(Run({toggle_auto_frame_rate}), "V4L2_CID_EXPOSURE_AUTO_PRIORITY changed to 1\n");
  // Drops the write of the toggle just made, which would otherwise appear in the final check that
  // manual exposure sends nothing.
  Requests();
  node->controls[V4L2_CID_EXPOSURE_AUTO].value = V4L2_EXPOSURE_MANUAL;
  int result = 0;
  EXPECT_EQ(Stdout([&] { result = toggle_auto_frame_rate(); }), "");
  EXPECT_EQ(result, -1);
  EXPECT_EQ(Sent(), Lines{});
}

// Command 1 carries the dimension record, into which the driver writes the
// raw size.
TEST_F(ControlsTest, CommandRecordByteForByte) {
  // The two bytes of each size differ, so swapped bytes or swapped fields would show in the
  // comparison below.
  node->raw_width = 0x0a0b;
  node->raw_height = 0x0c0d;
  uint8_t payload[400];
  for (int i = 0; i < 400; ++i) payload[i] = static_cast<uint8_t>(i);
  // The copy must be taken before the call, because the driver writes its answer into the same
  // buffer.
  const std::vector<uint8_t> sent(payload, payload + 400);
  ASSERT_EQ(camera_command(stream_state.preview_fd, 1, sizeof payload, payload), 0);
  auto commands = fakecam::TakeCommands();
  ASSERT_EQ(commands.size(), 1u);
  // The record holds a 32-bit address, so the expected bytes are built from the converted value,
  // lowest byte first.
  const uint32_t address = camera_address(payload);
  const std::vector<uint8_t> record = {
      1,    0,    0x90, 0x01,  // type 1, length 400
      static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address >> 16),
      static_cast<uint8_t>(address >> 24),
      0,    0,    0,    0,     // status
      0xe8, 0x03, 0,    0,     // timeout 1000 ms
      0,    0,    0,    0};    // descriptor
  EXPECT_EQ(commands[0].record, record);
  EXPECT_EQ(commands[0].payload, sent);
  // The answer is little-endian with the height first: 0x0c0d at offset 36 as 0d 0c, then 0x0a0b
  // at offset 38 as 0b 0a.
  EXPECT_EQ(std::vector<uint8_t>(payload + 36, payload + 40), (std::vector<uint8_t>{0x0d, 0x0c, 0x0b, 0x0a}));
  // Only the fixed first 33 characters are compared; what follows "command " is left open.
  EXPECT_EQ(Sent().at(0).substr(0, 33), "VIDIOC_S_CTRL PRIVATE+13 command ");
}

// The HDR record's four words, 32 zero bytes; word 4 sets both snapshot
// buffer counts.
TEST_F(ControlsTest, HdrRecordsByteForByte) {
  // Each row gives a menu choice and the words it must produce. Choice 1 gives 1, 1, 3, 2, so both
  // buffer counts become 2.
  const struct {
    int choice;
    uint8_t words[4];
  } kCases[] = {{1, {1, 1, 3, 2}}, {2, {0, 0, 1, 1}}, {3, {2, 0, 3, 3}}};
  for (const auto& c : kCases) {
    EXPECT_EQ(set_hdr_mode(c.choice), 0);
    auto commands = fakecam::TakeCommands();
    ASSERT_EQ(commands.size(), 1u);
    std::vector<uint8_t> want(48, 0);
    // The words are 32-bit little-endian and small, so only bytes 0, 4, 8 and 12 can be non-zero.
    // The 16 bytes of words and 32 zero bytes make up the 48.
    for (int w = 0; w < 4; ++w) want[4 * w] = c.words[w];
    EXPECT_EQ(commands[0].payload, want) << c.choice;
    // These two are the low bytes of the record's type and length fields, the same layout as in
    // the command test above.
    EXPECT_EQ(commands[0].record[0], 101);
    EXPECT_EQ(commands[0].record[2], 48);
    EXPECT_EQ(console_settings.main_buffer_count, c.words[3]);
    EXPECT_EQ(console_settings.thumbnail_buffer_count, c.words[3]);
  }
}

// Adds an open device and filled ranges to the control set-up. The zoom functions take their
// limits and step from the range, so it must be read from the driver before a zoom is tried.
class ZoomTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    OpenDevice();
    crop_record.type = console_settings.buffer_type;  // as the preview start gives it
    init_control_ranges();  // zoom 0..60 in steps of 10
    // Drops the range queries and the open, so that ZoomRequests starts with the first zoom step.
    Requests();
  }
  // The zoom's requests; a poll's wait (what is left of the 2 s when it is
  // asked) as "within 2000ms" when it lies within them.
  Lines ZoomRequests() {
    Lines out;
    for (const auto& l : WithoutLabels(Requests())) {
      int ms = 0, end = 0;
      // sscanf returns 1 as soon as the number is read, even if "ms" does not follow; end stays 0
      // in that case, so it is tested as well. "poll 1998ms -> ready" becomes "poll within 2000ms
      // -> ready", while a wait outside 1 to 2000 falls to the next branch and is kept as it is,
      // which makes the comparison fail.
      if (sscanf(l.c_str(), "poll %dms%n", &ms, &end) == 1 && end > 0 && ms > 0 && ms <= 2000) {
        out.push_back("poll within 2000ms" + l.substr(static_cast<size_t>(end)));
      } else if (l.find("ZOOM") != std::string::npos || l.find("G_CROP") != std::string::npos ||
                 l.find("DQEVENT") != std::string::npos || l.find("poll") == 0) {
        out.push_back(l);
      }
    }
    return out;
  }
};

TEST_F(ZoomTest, SingleStepsHeldAtTheEnds) {
  // In goes from 0 to 10 and out returns to 0; the second step out is held at 0 but still sent.
  // The level is then put at 60 to show the same at the upper end.
  set_zoom(1);
  set_zoom(2);
  set_zoom(2);
  control_levels.zoom = 60;
  set_zoom(1);
  EXPECT_EQ(ZoomRequests(), (Lines{"VIDIOC_S_CTRL ZOOM_ABSOLUTE 10", "VIDIOC_S_CTRL ZOOM_ABSOLUTE 0",
                                   "VIDIOC_S_CTRL ZOOM_ABSOLUTE 0", "VIDIOC_S_CTRL ZOOM_ABSOLUTE 60"}));
  EXPECT_EQ(set_zoom(5), -EINVAL);
  EXPECT_EQ(ZoomRequests(), Lines{});
}

// Each step waits for the driver's event (the ones that are not "done"
// skipped), reads the crop back and settles for 200 ms.
TEST_F(ZoomTest, SmoothlyToBothEnds) {
  // These events are delivered again for every step: {2,7} is passed over and {1,0} ends the wait.
  // That makes four requests a step, and 0 to 60 in tens takes six steps.
  node->zoom_events = {{2, 7}, {1, 0}};
  seams.Clear();
  EXPECT_EQ(set_zoom(3), 0);
  Lines in = ZoomRequests();
  ASSERT_EQ(in.size(), 6u * 4);
  for (int step = 0; step < 6; ++step) {
    EXPECT_EQ(in[4 * step], "VIDIOC_S_CTRL ZOOM_ABSOLUTE " + std::to_string(10 * (step + 1)));
    EXPECT_EQ(in[4 * step + 1], "VIDIOC_DQEVENT = 0x08000006 2,7");
    EXPECT_EQ(in[4 * step + 2], "VIDIOC_DQEVENT = 0x08000006 1,0");
    EXPECT_EQ(in[4 * step + 3], "VIDIOC_G_CROP type=9");
  }
  // One pause of 200000 microseconds for each of the six steps, the last included.
  EXPECT_EQ(seams.Sleeps(), std::vector<unsigned long long>(6, 200000));
  // The crop read back after the last step is stored in the shared crop_record, so later users see
  // the final zoom.
  EXPECT_EQ(crop_record.c.left, 60);
  EXPECT_EQ(set_zoom(3), 0);  // at the end already: nothing to do
  EXPECT_EQ(ZoomRequests(), Lines{});

  node->zoom_events = {{1, 0}};
  EXPECT_EQ(set_zoom(4), 0);
  Lines out = WithoutLabels(Requests("ZOOM_ABSOLUTE"));
  EXPECT_EQ(out, (Lines{"VIDIOC_S_CTRL ZOOM_ABSOLUTE 50", "VIDIOC_S_CTRL ZOOM_ABSOLUTE 40",
                        "VIDIOC_S_CTRL ZOOM_ABSOLUTE 30", "VIDIOC_S_CTRL ZOOM_ABSOLUTE 20",
                        "VIDIOC_S_CTRL ZOOM_ABSOLUTE 10", "VIDIOC_S_CTRL ZOOM_ABSOLUTE 0"}));
}

// The two stopping cases: a step of 0 sends nothing, and a zoom event that
// never comes fails after the bounded wait instead of waiting forever.
TEST_F(ZoomTest, SmoothZoomStops) {
  // The range still ends at 60 and the level is 0, so there is a distance to cover but no way to
  // advance; the call must refuse, since a loop adding 0 would never end.
  zoom_range.step = 0;
  EXPECT_EQ(set_zoom(3), -EINVAL);
  EXPECT_EQ(ZoomRequests(), Lines{});

  // Restores the step of 10 from the driver, and the next line drops the queries this makes.
  init_control_ranges();
  Requests();
  node->zoom_events.clear();
  int result = 0;
  EXPECT_EQ(Stderr([&] { result = set_zoom(3); }), "VIDIOC_DQEVENT: Timer expired\n");
  EXPECT_EQ(result, -1);
  // The first step has already been sent when the wait runs out. Neither the crop is read nor a
  // second step tried.
  EXPECT_EQ(ZoomRequests(), (Lines{"VIDIOC_S_CTRL ZOOM_ABSOLUTE 10", "VIDIOC_DQEVENT -> ENOENT", "poll within 2000ms -> timeout"}));
}

// A dequeue that finds no event (ENOENT, or EAGAIN) waits for the event and
// asks again; any other failure ends the wait at once with its own text.
TEST_F(ZoomTest, DequeueFailures) {
  struct Case {
    const char* what;
    int nth;  // the failing dequeue, 0 for every one
    int error;
    int result;
    const char* err;
    Lines requests;
  };
  // What a single step looks like when the first dequeue finds nothing. The empty second entry is
  // filled in per case with the failed dequeue.
  const Lines waited = {"VIDIOC_S_CTRL ZOOM_ABSOLUTE 60", "", "poll within 2000ms -> ready",
                        "VIDIOC_DQEVENT = 0x08000006 1,0", "VIDIOC_G_CROP type=9"};
  // The list is taken by value, so each case alters its own copy and the template stays intact.
  auto with = [](Lines lines, const std::string& failed) {
    lines[1] = failed;
    return lines;
  };
  // The first two fail only the first dequeue, so asking again after the poll finds the event and
  // gives 0. EIO fails every dequeue, yet only one is logged, with no poll and no crop read after
  // it.
  const Case cases[] = {
      {"EAGAIN", 1, EAGAIN, 0, "", with(waited, "VIDIOC_DQEVENT -> EAGAIN")},
      {"ENOENT", 1, ENOENT, 0, "", with(waited, "VIDIOC_DQEVENT -> ENOENT")},
      {"EIO", 0, EIO, -1, "VIDIOC_DQEVENT: Input/output error\n",
       {"VIDIOC_S_CTRL ZOOM_ABSOLUTE 60", "VIDIOC_DQEVENT -> EIO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    // From 50 one step of 10 reaches the maximum of 60, so each case covers exactly one wait.
    control_levels.zoom = 50;  // one step to the end
    fakecam::FailRequest("VIDIOC_DQEVENT", c.nth, c.error);
    int result = 0;
    EXPECT_EQ(Stderr([&] { result = set_zoom(3); }), c.err);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(ZoomRequests(), c.requests);
  }
}

TEST_F(ZoomTest, MenuShowsTheZoomAndItsRange) {
  // The menu reads the zoom from the driver before it prints and stores it as the current level,
  // so a later step starts from 30 and not from the old 0.
  node->controls[V4L2_CID_ZOOM_ABSOLUTE].value = 30;
  std::string menu = Stdout([] { print_menu(11); });
  EXPECT_NE(menu.find("\n      Camera is in zoom change mode: 30,  [0..60]        \n"), std::string::npos) << menu;
  EXPECT_EQ(control_levels.zoom, 30);
  // When that read fails the menu text is left out altogether; only the error number appears, 5
  // being EIO.
  node->controls[V4L2_CID_ZOOM_ABSOLUTE].get_error = EIO;
  EXPECT_EQ(Stdout([] { print_menu(11); }), "\nVIDIOC_G_CTRL error: 5\n");
}

// Without a zoom control the range is 0: only its id is kept, and the
// sharpness range stays as it was.
TEST_F(ZoomTest, NoZoomControl) {
  node->controls[V4L2_CID_ZOOM_ABSOLUTE].query_error = EINVAL;
  // The set-up has already filled this range. It is cleared so that a maximum of 0 afterwards
  // proves that the failed zoom query kept the sharpness range from being filled.
  memset(&sharpness_range, 0, sizeof sharpness_range);
  Stderr([] { init_control_ranges(); });
  EXPECT_EQ(zoom_range.id, static_cast<uint32_t>(V4L2_CID_ZOOM_ABSOLUTE));
  EXPECT_EQ(zoom_range.maximum, 0);
  EXPECT_EQ(zoom_range.step, 0);
  EXPECT_EQ(sharpness_range.maximum, 0);
  // With a maximum of 0 the level is already at the end, which counts as success. The end is
  // therefore checked before the step: a step of 0 gives -EINVAL only while there is still a way
  // to go.
  EXPECT_EQ(set_zoom(3), 0);
}
