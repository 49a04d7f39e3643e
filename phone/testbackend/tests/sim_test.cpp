// SIM and card-slot tests against a pseudo-terminal playing the modem (a
// regular file where a read must give 0 bytes), and the SIM switch file
// written by the recorded echo commands.
#include <device/Poll.h>
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <numeric>
#include <thread>

#include "Capture.h"
#include "LogCapture.h"
#include "PtyModem.h"
#include "SeamTrace.h"
#include "SimCommands.h"
#include "TestRoot.h"
#include "Varnoc.h"

namespace {

using standin::LogLine;

using namespace simcommands;

LogLine E(const std::string& text) { return {6, "", text}; }
// 18 bytes is the one length that the SIM steps take for a failure. The content plays no part.
const std::string k18(18, 'e');

class Sim : public testing::Test {
 protected:
  testkit::TestRoot root;
  testkit::LogCapture log;
  testkit::PtyModem modem;
  void SetUp() override { modem.LinkAt(root, "/dev/gsmmux5"); }
  // The poll handler is global and the one set below captures this fixture, so it has to be
  // removed before the fixture is destroyed.
  void TearDown() override { device::SetPollHandler(nullptr); }
  // Every wait for the modem ends at once as if its time had run out; the
  // time each one asked for is kept.
  std::mutex mu;
  std::vector<int> waits;
  void WaitsRunOut() {
    // Returning 0 is what poll does when its time has run out. No real time passes, so the tests
    // judge the requested times and not the clock. The lock covers calls from more than one
    // thread.
    device::SetPollHandler([this](pollfd*, nfds_t, int timeout) {
      std::lock_guard<std::mutex> lock(mu);
      waits.push_back(timeout);
      return 0;
    });
  }
  // A channel whose reads after the command give 0 bytes.
  void UseEmptyFile() {
    std::remove(root.At("/dev/gsmmux5").c_str());
    root.MakeNode("/dev/gsmmux5");
  }
};

}  // namespace

TEST_F(Sim, PresenceIsJudgedByTheReplyLength) {
  struct Case {
    std::string reply;
    int ret;
    std::vector<LogLine> lines;
  };
  // The second reply is 12 characters between two line ends of 2 bytes, 16 in all, and passes. The
  // error reply is 19 bytes and passes too, because the step does not look at the text.
  const Case cases[] = {
      {k18, -1, {E("yyyyy AT+CPIN? ret1=18\n"), E("yyyyy (ret==18)\n")}},
      {"\r\n+CPIN: READY\r\n", 1, {E("yyyyy AT+CPIN? ret1=16\n"), E("yyyyy ret=16\n")}},
      {"\r\n+CME ERROR: 100\r\n", 1, {E("yyyyy AT+CPIN? ret1=19\n"), E("yyyyy ret=19\n")}},
  };
  for (const auto& c : cases) {
    log.Clear();
    modem.Reply(c.reply);
    EXPECT_EQ(ft_cit_sprsimcard_detect(), c.ret) << c.reply;
    EXPECT_EQ(modem.Received(10), kCpin);
    EXPECT_EQ(log.Lines(), c.lines);
    EXPECT_EQ(modem.OpenByOthers(), 0);
  }
}

TEST_F(Sim, PresenceWaitsForALateAnswer) {
  // The peer answers only after the command has arrived, so the step has to wait for its reply
  // instead of finding one ready.
  std::thread peer([&] {
    EXPECT_EQ(modem.Received(10), kCpin);
    modem.Answer("\r\nOK\r\n");
  });
  EXPECT_EQ(ft_cit_sprsimcard_detect(), 1);
  peer.join();
  auto lines = log.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], E("yyyyy AT+CPIN? ret1=6\n"));
  EXPECT_EQ(lines.back(), E("yyyyy ret=6\n"));
  // How many reads fail before the answer comes depends on timing, so the earlier lines need only
  // report -1. Writing i + 2 < size avoids subtracting from an unsigned size.
  for (size_t i = 0; i + 2 < lines.size(); ++i) EXPECT_NE(lines[i].text.find("=-1\n"), std::string::npos);
}

// A silent modem fails each step within one limit of 5 s for the whole
// step: the waits of its reads share it.
TEST_F(Sim, SilentModemFailsEachStepWithinOneLimit) {
  WaitsRunOut();
  // The card-slot step reports failure as 0, the two SIM steps as -1.
  const std::pair<int (*)(), int> steps[] = {
      {ft_cit_sprsimcard_detect, -1}, {ft_cit_sprsimcard_test, -1}, {ft_cit_cardslot_exchange_off, 0}};
  for (auto [step, failure] : steps) {
    waits.clear();
    EXPECT_EQ(step(), failure);
    ASSERT_FALSE(waits.empty());
    EXPECT_GT(waits.front(), 4000);
    // A step that gave each read a fresh limit would ask for 5000 ms twice and reach 10000. The
    // sum shows that the reads share one limit, and the check before it that the first wait may
    // use nearly the whole of it.
    EXPECT_LE(std::accumulate(waits.begin(), waits.end(), 0), 5000);
    EXPECT_EQ(modem.OpenByOthers(), 0);
  }
}

// The card-slot retries wait for the reply within the limit.
TEST_F(Sim, CardSlotOffTakesALateAnswer) {
  std::thread peer([&] {
    EXPECT_EQ(modem.Received(strlen(kSgmr)), kSgmr);
    // The pause lets the first read give up with -1 before the answer arrives, so the answer is
    // found by a later retry.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    modem.Answer("\r\nOK\r\n");
  });
  EXPECT_EQ(ft_cit_cardslot_exchange_off(), 1);
  peer.join();
  auto texts = log.Texts();
  // One line for the first read, 30 for the bytes of its empty buffer and one for the retry that
  // got the 6 bytes make 32.
  ASSERT_EQ(texts.size(), 32u);
  EXPECT_EQ(texts[0], "yyyyy at+sgmr ret=-1");
  EXPECT_EQ(texts.back(), "yyyyy AT+CPIN? ret1=6\n");
  EXPECT_EQ(modem.OpenByOthers(), 0);
}

// Waits that signals cut short are made again, not counted: the modem
// that answers after eight of them is still heard.
TEST_F(Sim, SignalsAreNoCardSlotRetries) {
  int waits = 0;
  device::SetPollHandler([&](pollfd* p, nfds_t n, int timeout) {
    if (waits++ < 8) {
      errno = EINTR;
      return -1;
    }
    if (waits == 9) modem.Answer("\r\nOK\r\n");
    return poll(p, n, timeout);
  });
  EXPECT_EQ(ft_cit_cardslot_exchange_off(), 1);
  EXPECT_EQ(modem.Received(strlen(kSgmr)), kSgmr);
  auto texts = log.Texts();
  ASSERT_EQ(texts.size(), 32u);
  EXPECT_EQ(texts[0], "yyyyy at+sgmr ret=-1");
  EXPECT_EQ(texts.back(), "yyyyy AT+CPIN? ret1=6\n");
  EXPECT_EQ(modem.OpenByOthers(), 0);
}

TEST_F(Sim, NoChannelOrNoAnswerFailsThePresenceTest) {
  WaitsRunOut();
  EXPECT_EQ(ft_cit_sprsimcard_detect(), -1);  // the modem stays silent
  EXPECT_EQ(modem.OpenByOthers(), 0);
  std::remove(root.At("/dev/gsmmux5").c_str());
  log.Clear();
  EXPECT_EQ(ft_cit_sprsimcard_detect(), -1);
  EXPECT_EQ(ft_cit_sprsimcard_test(), -1);
  // The same line is logged when the channel cannot be opened as when a read gets no answer.
  EXPECT_EQ(log.Texts().at(0), "yyyyy AT+CPIN? ret1=-1\n");
}

TEST_F(Sim, ZeroByteReadsPassBothSimTests) {
  UseEmptyFile();
  // A read of 0 bytes counts as a reply whose length is not 18, so it passes. A wait that runs out
  // gives -1 and does not.
  EXPECT_EQ(ft_cit_sprsimcard_detect(), 1);
  EXPECT_EQ(log.Lines(), (std::vector<LogLine>{E("yyyyy AT+CPIN? ret1=0\n"), E("yyyyy ret=0\n")}));
  EXPECT_EQ(ft_cit_sprsimcard_test(), 1);
  EXPECT_EQ(ft_cit_cardslot_exchange_off(), 1);  // a first read of 0 bytes is an answer
}

TEST_F(Sim, FileTestNeedsBothAnswersToPass) {
  struct Case {
    std::string readReply, updateReply;
    int ret;
    std::vector<std::string> texts;
  };
  // The read and the update are judged separately by the same length rule. When just the read
  // fails, the step logs a further line marked yyyyy3, and when both fail the length line appears
  // twice.
  const Case cases[] = {
      {"\r\nOK\r\n", "\r\nOK\r\n", 1, {"yyyyy updateresult=1,readresult=1\n"}},
      {k18, "\r\nOK\r\n", -1,
       {"yyyyy (ret==18)", "yyyyy updateresult=1,readresult=-1\n", "yyyyy3 updateresult=1,readresult=-1\n"}},
      {"\r\nOK\r\n", k18, -1, {"yyyyy (ret==18)", "yyyyy updateresult=-1,readresult=1\n"}},
      {k18, k18, -1, {"yyyyy (ret==18)", "yyyyy (ret==18)", "yyyyy updateresult=-1,readresult=-1\n"}},
  };
  for (const auto& c : cases) {
    log.Clear();
    modem.Reply(c.readReply);
    std::string sent;
    std::thread peer([&] {
      // The peer waits for both commands, so the second answer cannot come before the update was
      // sent. sent is written in this thread and is read after the join.
      sent = modem.Received(strlen(kRead) + strlen(kUpdate));
      modem.Answer(c.updateReply);
    });
    EXPECT_EQ(ft_cit_sprsimcard_test(), c.ret);
    peer.join();
    EXPECT_EQ(sent, std::string(kRead) + kUpdate);
    EXPECT_EQ(log.Texts(), c.texts);
    EXPECT_EQ(modem.OpenByOthers(), 0);
  }
}

TEST_F(Sim, CardSlotOffGivesUpAfterSixEmptyRetries) {
  WaitsRunOut();
  EXPECT_EQ(ft_cit_cardslot_exchange_off(), 0);
  EXPECT_EQ(modem.Received(strlen(kSgmr)), kSgmr);
  std::vector<std::string> want = {"yyyyy at+sgmr ret=-1"};
  for (int i = 0; i < 30; ++i) want.push_back("yyyyy read imei returnvalue ");
  // The retry counter starts at -1, so the codes -1 to 4 are six rounds of two lines each, and the
  // closing line reports 5.
  for (int code = -1; code <= 4; ++code) {
    want.push_back("yyyyy AT+CPIN? ret1=-1\n");
    want.push_back("yyyyy returnCode=" + std::to_string(code) + "\n");
  }
  want.push_back("yyyyy return 0 returnCode=5\n");
  EXPECT_EQ(log.Texts(), want);
  EXPECT_EQ(modem.OpenByOthers(), 0);

  log.Clear();
  // With the handler removed the step waits for real again, so it can see the reply.
  device::SetPollHandler(nullptr);
  modem.Reply("\r\nOK\r\n");
  EXPECT_EQ(ft_cit_cardslot_exchange_off(), 1);
  auto texts = log.Texts();
  ASSERT_EQ(texts.size(), 31u);
  EXPECT_EQ(texts[0], "yyyyy at+sgmr ret=6");
  EXPECT_EQ(texts[3], "yyyyy read imei returnvalue O\n");
  EXPECT_EQ(texts[7], "yyyyy read imei returnvalue ");  // a zero byte ends the text
  EXPECT_EQ(modem.OpenByOthers(), 0);
}

TEST_F(Sim, CardSlotOnStepsTheSwitchAndChecksEachValue) {
  testkit::SeamTrace trace;
  // The commands are compared as whole strings, so the trailing space belongs to the expected
  // text.
  auto echo = [](char v) { return std::string("echo ") + v + " > " + kSwitch + " "; };
  struct Case {
    const char* what;
    std::string readBack;  // what the switch reads after each echo ("" = as written)
    int ret;
    size_t commands;
  };
  // A switch stuck at 3 fails the check after the first echo of 1. With "1344" the echoes of 1 and
  // 3 are confirmed, then 5 reads back as 4 and the step stops after three commands.
  const Case cases[] = {
      {"all taken", "", 1, 4},
      {"stuck at 3", "3333", -1, 1},
      {"refuses 5", "1344", -1, 3},
  };
  for (const auto& c : cases) {
    trace.Clear();
    root.MakeNode(kSwitch, "0");
    const std::string values = "1354";
    for (size_t i = 0; i < 4; ++i) {
      std::string shown = c.readBack.empty() ? values.substr(i, 1) : c.readBack.substr(i, 1);
      // The recorded echo does not write the switch, so this action does it in its place. shown is
      // captured by value because the action runs after this round of the loop has ended.
      trace.OnShell(echo(values[i]), [this, shown] { root.MakeNode(kSwitch, shown + "\n"); });
    }
    std::string out = StdoutOf([&] { EXPECT_EQ(ft_cit_cardslot_exchange_on(), c.ret) << c.what; });
    EXPECT_EQ(out.rfind("ft_cit_cardslot_exchange_on!\n", 0), 0u);
    auto commands = trace.Commands();
    ASSERT_EQ(commands.size(), c.commands) << c.what;
    for (size_t i = 0; i < commands.size(); ++i) EXPECT_EQ(commands[i], echo(values[i])) << c.what;
  }
  std::remove(root.At(kSwitch).c_str());
  trace.Clear();
  // This echo leaves no switch file to read back, so the step has to fail after its first command.
  trace.OnShell(echo('1'), [] {});
  EXPECT_EQ(ft_cit_cardslot_exchange_on(), -1);
  EXPECT_EQ(trace.Commands().size(), 1u);
}
