// Audio settings against nodes in a test root; the GSM loop-back against a
// pseudo-terminal standing in for the modem's AT channel.
#include <gtest/gtest.h>

#include <cstdio>

#include "Capture.h"
#include "LogCapture.h"
#include "PtyModem.h"
#include "SeamTrace.h"
#include "TestRoot.h"
#include "Varnoc.h"

namespace {

using standin::LogLine;

constexpr char kDevice[] = "/sys/class/misc/msm_snd/device_c";
constexpr char kLoopback[] = "/sys/class/misc/msm_snd/loopback";
constexpr char kVolume[] = "/sys/class/misc/msm_snd/volume_c";
constexpr char kGsmIncall[] = "/sys/class/misc/msm_snd/gsm_incall_c";

// Priorities 3 and 6 are Android's debug and error levels; the error lines are expected with an
// empty tag.
LogLine Debug(const std::string& text) { return {3, "FT_CIT", text}; }
LogLine Error(const std::string& text) { return {6, "", text}; }

class Audio : public testing::Test {
 protected:
  testkit::TestRoot root;
  testkit::LogCapture log;
  testkit::PtyModem modem;
  void SetUp() override {
    for (const char* n : {kDevice, kLoopback, kVolume, kGsmIncall}) root.MakeNode(n);
    modem.LinkAt(root, "/dev/gsmmux5");
  }
  // Joins the four nodes in the order device_c, loopback, volume_c, gsm_incall_c: "[0 0 0][][][1
  // 0]" means that only the first and last hold text.
  std::string Nodes() {
    std::string out;
    for (const char* n : {kDevice, kLoopback, kVolume, kGsmIncall}) out += "[" + root.Take(n) + "]";
    return out;
  }
  // The count line and the eight byte lines of one modem exchange.
  static std::vector<LogLine> Exchange(const std::string& countLine, int count, const std::string& bytePrefix,
                                       const std::string& reply) {
    char buf[128];
    snprintf(buf, sizeof buf, "%s%d", countLine.c_str(), count);
    std::vector<LogLine> out = {Error(buf)};
    // Eight lines whatever the length of the reply: "OK\r\n" gives four with a byte each and four
    // with the bare prefix, and a longer reply is cut after eight.
    for (size_t i = 0; i < 8; ++i) out.push_back(Error(bytePrefix + (i < reply.size() ? reply.substr(i, 1) : "")));
    return out;
  }
};

struct LoopCase {
  int value, mode;
  const char* text;
};

}  // namespace

TEST_F(Audio, LoopBackTextFollowsTheMode) {
  // Modes 1 to 3 have their own number pairs; 9, 0, -1 and 4 must fall back to "-1 -1". The
  // smallest int is written as a subtraction because 2147483648 does not fit an int; its 11
  // characters also make the longest text.
  const LoopCase cases[] = {{1, 1, "1 0 6"},   {2, 2, "2 6 6"},         {7, 3, "7 3 6"},
                            {1, 9, "1 -1 -1"}, {0, 0, "0 -1 -1"},       {-5, -1, "-5 -1 -1"},
                            {-2147483647 - 1, 4, "-2147483648 -1 -1"}};
  for (const auto& c : cases) {
    log.Clear();
    int ret = 99;
    std::string out = StdoutOf([&] { ret = ft_cit_audio_loop(c.value, c.mode); });
    EXPECT_EQ(ret, 0) << c.text;
    EXPECT_EQ(Nodes(), std::string("[][") + c.text + "][][]");
    EXPECT_EQ(out, std::string("Audioloop value = ") + c.text + "\nft write: " + c.text + "\n");
    std::vector<LogLine> want = {Debug(std::string("ft_cit_audio_loop value = ") + c.text + "\n"),
                                 Debug("ft_cit_audio_loop ret = 0\n")};
    EXPECT_EQ(log.Lines(), want) << c.text;
  }
}

TEST_F(Audio, DeviceSettingAndFailedWrites) {
  EXPECT_EQ(ft_cit_audio_dev(), 0);
  EXPECT_EQ(Nodes(), "[3 0 1][][][]");
  std::vector<LogLine> want = {Debug("ft_cit_audio_DEV value = 3 0 1\n"), Debug("ft_cit_audio_DEV ret = 0\n")};
  EXPECT_EQ(log.Lines(), want);

  // With the nodes gone the writes must fail with -1, yet both log lines still appear for each
  // call; the last check makes sure that the failed write did not create the file.
  std::remove(root.At(kDevice).c_str());
  std::remove(root.At(kLoopback).c_str());
  log.Clear();
  EXPECT_EQ(ft_cit_audio_dev(), -1);
  EXPECT_EQ(ft_cit_audio_loop(2, 2), -1);
  want = {Debug("ft_cit_audio_DEV value = 3 0 1\n"), Debug("ft_cit_audio_DEV ret = -1\n"),
          Debug("ft_cit_audio_loop value = 2 6 6\n"), Debug("ft_cit_audio_loop ret = -1\n")};
  EXPECT_EQ(log.Lines(), want);
  EXPECT_FALSE(root.Exists(kDevice));
}

TEST_F(Audio, GsmStartOfUnknownTypeTouchesNothing) {
  for (int type : {5, 7, 0, -1}) EXPECT_EQ(ft_cit_audio_loop_gsm(1, type), -1) << type;
  EXPECT_EQ(Nodes(), "[][][][]");
  EXPECT_TRUE(log.Lines().empty());
  modem.Reply("x");  // nothing was sent, nothing read the queued byte
  EXPECT_EQ(ft_cit_audio_loop_gsm(1, 5), -1);
  EXPECT_EQ(modem.OpenByOthers(), 0);
}

// Type 4 sets device_c and gsm_incall_c and sends its command. The count 4 is the length of
// "OK\r\n", and 14 is the twelve command characters plus CR and LF.
TEST_F(Audio, GsmStartType4SetsThePathAndSendsLoopTest0) {
  modem.Reply("OK\r\n");
  EXPECT_EQ(ft_cit_audio_loop_gsm(1, 4), 0);
  EXPECT_EQ(modem.Received(14), "AT##LPTEST=0\r\n");
  EXPECT_EQ(Nodes(), "[0 0 0][][][1 0]");
  std::vector<LogLine> want = {Error("yyyyy AUDIO_LOOP_GSM_PATH ret=0")};
  for (auto& l : Exchange("yyyyy AT##LPTEST=0 ret=", 4, "yyyyy ft_cit_audio_loop_gsm ", "OK\r\n")) want.push_back(l);
  EXPECT_EQ(log.Lines(), want);
  EXPECT_EQ(modem.OpenByOthers(), 0);
}

// No reply is queued, so the count is -1 and all eight byte lines are bare, but the result is
// still 0. Unlike type 4, no path line is logged.
TEST_F(Audio, GsmStartType6PassesWithoutAModemAnswer) {
  EXPECT_EQ(ft_cit_audio_loop_gsm(1, 6), 0);
  EXPECT_EQ(modem.Received(14), "AT##LPTEST=2\r\n");
  EXPECT_EQ(Nodes(), "[35 1 0][][35 0 13][1 3]");
  EXPECT_EQ(log.Lines(), Exchange("yyyyy AT##LPTEST=2 ret=", -1, "yyyyy ft_cit_audio_loop_gsm type6 ", ""));
  EXPECT_EQ(modem.OpenByOthers(), 0);
}

TEST_F(Audio, GsmStopAlwaysGivesMinusOne) {
  for (int type : {4, 6, 5}) {
    log.Clear();
    // 19 bytes, 4 for "OK\r\n" and 15 after it; the count line shows all 19 while the byte lines
    // stop after "OK\r\nmore".
    modem.Reply("OK\r\nmore than eight");
    EXPECT_EQ(ft_cit_audio_loop_gsm(0, type), -1);
    EXPECT_EQ(modem.Received(14), "AT##LPTEST=3\r\n");
    EXPECT_EQ(Nodes(), "[][][][0 0]");  // device_c and volume_c stay as they were
    std::vector<LogLine> want = {Error("gsm loop stop")};
    for (auto& l : Exchange("yyyyy AT##LPTEST=3 ret=", 19, "yyyyy ft_cit_audio_loop_gsm flag0 ", "OK\r\nmore"))
      want.push_back(l);
    EXPECT_EQ(log.Lines(), want);
    EXPECT_EQ(log.Lines().size(), 10u);
    EXPECT_EQ(modem.OpenByOthers(), 0);
  }
}

TEST_F(Audio, GsmResultComesFromTheIncallWriteOnly) {
  std::remove(root.At("/dev/gsmmux5").c_str());  // no channel: the exchange fails quietly
  // Neither the missing channel nor the missing device_c may change the result; only the loss of
  // gsm_incall_c further down does.
  std::remove(root.At(kDevice).c_str());
  EXPECT_EQ(ft_cit_audio_loop_gsm(1, 4), 0);
  auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[1], Error("yyyyy AT##LPTEST=0 ret=-1"));
  std::remove(root.At(kGsmIncall).c_str());
  log.Clear();
  EXPECT_EQ(ft_cit_audio_loop_gsm(1, 4), -1);
  EXPECT_EQ(log.Lines()[0], Error("yyyyy AUDIO_LOOP_GSM_PATH ret=-1"));
  EXPECT_EQ(ft_cit_audio_loop_gsm(1, 6), -1);
  // The failed gsm_incall_c write does not keep type 6 from setting volume_c.
  EXPECT_EQ(root.Take(kVolume), "35 0 13");
}

TEST(Ring, StartsTheToolAndAsksForPlayback) {
  testkit::SeamTrace trace;
  // The shell reports failure for the commands, yet the step must still give 0.
  trace.SetShellStatus(-1);
  EXPECT_EQ(ft_cit_start_ring(), 0);
  // The trailing & puts the tool in the background, so the second command can be issued while the
  // tool is still running.
  std::vector<std::string> want = {"/system/bin/mm-audio-native-test &", "echo playpcm > /data/audio_test"};
  EXPECT_EQ(trace.Commands(), want);
  EXPECT_EQ(ft_cit_stop_ring(), 0);
  // Still the two from the start: stopping runs no command.
  EXPECT_EQ(trace.Commands().size(), 2u);
}
