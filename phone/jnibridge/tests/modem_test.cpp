// The modem methods against a pseudo-terminal standing in for the AT
// channel, with the shell and the waits recorded in one order.
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "ModemMethods.h"
#include "PtyModem.h"
#include "SeamTrace.h"
#include "StaleReplies.h"
#include "TestRoot.h"

namespace {

using standin::LogLine;

// Runs the modem methods directly and checks three records of each call: the bytes the modem
// received, the ordered list of shell commands and waits, and the log lines. Setup links the
// pseudo-terminal into the test root at the channel path; removing that link plays a missing
// channel. Hooks on a wait or a shell command add notes to the same trace, which is how the tests
// prove what had already happened at that moment.
constexpr char kUsbSwitchOn[] = "echo 1 > /sys/bus/platform/devices/modem_ipc_sp.0/usb_switch";
constexpr char kUsbSwitchOff[] = "echo 0 > /sys/bus/platform/devices/modem_ipc_sp.0/usb_switch";

// Priority 6 is Android's error level.
LogLine Cit(const std::string& text) { return {6, "CITJni", text}; }

class Modem : public testing::Test {
 protected:
  testkit::TestRoot root;
  testkit::SeamTrace trace;
  testkit::LogCapture log;
  testkit::PtyModem modem;
  void SetUp() override { modem.LinkAt(root, modem::kAtChannel); }

  // While the bridge waits for the reply, the modem reads the command,
  // answers, and the channel is seen open exactly once.
  void AnswerVersionWith(const std::string& reply) {
    // The reply is captured by value because the hook runs after this helper has returned, when a
    // temporary argument is already gone.
    trace.OnSleep([this, reply](unsigned long long) {
      trace.Note("modem got " + modem.Received(9));
      trace.Note("open " + std::to_string(modem.OpenByOthers()));
      modem.Reply(reply);
    });
  }
};

}  // namespace

TEST_F(Modem, VersionIsTheRawReply) {
  const std::string reply = "\r\n+CGMR: W1234_V1.0.2\r\n\r\nOK\r\n";
  AnswerVersionWith(reply);
  EXPECT_EQ(modem::ReadSoftwareVersion(), reply);
  // The notes follow the sleep entry, so the command was written before the wait and the channel
  // stayed open during it.
  std::vector<std::string> want = {"sleep: 100000", "modem got AT+CGMR\r\n", "open 1"};
  EXPECT_EQ(trace.Events(), want);
  EXPECT_EQ(modem.OpenByOthers(), 0);
  EXPECT_EQ(log.Lines(), std::vector<LogLine>{Cit("com_merrow_getsprscmversion ENTER")});
}

TEST_F(Modem, LongVersionReplyIsCutTo512Bytes) {
  std::string reply;
  // The running alphabet shows shifted or lost bytes, which one repeated letter would hide. The
  // last byte kept, number 511, is 'r' (511 % 26 = 17).
  for (int i = 0; i < 600; ++i) reply += static_cast<char>('a' + i % 26);
  AnswerVersionWith(reply);
  EXPECT_EQ(modem::ReadSoftwareVersion(), reply.substr(0, 512));
  EXPECT_EQ(modem.OpenByOthers(), 0);
}

TEST_F(Modem, VersionEndsAtTheFirstZeroByteAndKeepsOtherBytes) {
  // The explicit length 7 covers the bytes up to V. The zero byte is added as its own string,
  // since a plain literal would end there and lose the tail.
  AnswerVersionWith(std::string("\xC0\x80\xFF\xED\xA0\x80V", 7) + std::string(1, '\0') + "tail");
  EXPECT_EQ(modem::ReadSoftwareVersion(), std::string("\xC0\x80\xFF\xED\xA0\x80V", 7));
}

TEST_F(Modem, VersionWithoutChannelOrReplyIsEmpty) {
  EXPECT_EQ(modem::ReadSoftwareVersion(), "");  // channel open, modem silent
  EXPECT_EQ(modem.Received(9), "AT+CGMR\r\n");
  std::remove(root.At(modem::kAtChannel).c_str());
  EXPECT_EQ(modem::ReadSoftwareVersion(), "");
}

TEST_F(Modem, UsbToModemSetsTheSwitchBeforeTheCommand) {
  trace.OnShell(kUsbSwitchOn, [this] { trace.Note("modem had " + std::to_string(modem.Received(0).size())); });
  // A reply that was waiting before the command is not its answer.
  modem.Reply("OK\r\n");
  modem::UsbChange(1);
  EXPECT_EQ(trace.Events(), (std::vector<std::string>{std::string("shell: ") + kUsbSwitchOn, "modem had 0"}));
  EXPECT_EQ(modem.Received(11), "AT+SUSB=1\r\n");
  EXPECT_EQ(modem.OpenByOthers(), 0);
  std::vector<LogLine> want = {Cit("com_merrow_usbchange ENTER"), Cit("com_merrow_usbchange"),
                               Cit("yyyyy com_merrow_tomodem ret=-1")};
  for (int i = 0; i < 31; ++i) want.push_back(Cit("yyyyy com_merrow_tomodem "));
  EXPECT_EQ(log.Lines(), want);
}

TEST_F(Modem, UsbToApplicationProcessorSendsTheCommandFirst) {
  for (int arg : {0, 2}) {
    trace.Clear();
    log.Clear();
    // The modem already holds the command when the switch is written.
    trace.OnShell(kUsbSwitchOff, [this] { trace.Note("modem had " + modem.Received(11)); });
    modem::UsbChange(arg);
    EXPECT_EQ(trace.Events(),
              (std::vector<std::string>{std::string("shell: ") + kUsbSwitchOff, "modem had AT+SUSB=0\r\n"}))
        << arg;
    // Nothing to read: the count is the read's -1; still 31 byte lines.
    auto lines = log.Lines();
    // Two leading lines plus 31 byte lines. This is an ASSERT because the lines are indexed next.
    ASSERT_EQ(lines.size(), 33u);
    EXPECT_EQ(lines[0], Cit("com_merrow_usbchange ENTER"));
    EXPECT_EQ(lines[1], Cit("yyyyy com_merrow_toap ret=-1"));
    for (size_t i = 2; i < lines.size(); ++i) EXPECT_EQ(lines[i], Cit("yyyyy com_merrow_toap "));
  }
}

TEST_F(Modem, UsbSwitchWithoutChannelStillWritesTheSwitch) {
  std::remove(root.At(modem::kAtChannel).c_str());
  modem::UsbChange(1);
  EXPECT_EQ(trace.Commands(), std::vector<std::string>{kUsbSwitchOn});
  EXPECT_EQ(log.Lines().at(2), Cit("yyyyy com_merrow_tomodem ret=-1"));
  // Three leading lines plus 31 byte lines, the same count as with a channel present.
  EXPECT_EQ(log.Lines().size(), 34u);
}

TEST_F(Modem, ServiceAndSwitchOrder) {
  const std::string stopMux = "shell: /system/bin/stop gsm0710d", stopRil = "shell: /system/bin/stop ril-daemon_2th";
  const std::string startMux = "shell: /system/bin/start gsm0710d", startRil = "shell: /system/bin/start ril-daemon_2th";
  const std::string dl = "shell: echo %d > /sys/bus/platform/devices/modem_ipc_sp.0/download_mode";
  const std::string pw = "shell: echo %d > /sys/bus/platform/devices/modem_ipc_sp.0/power_on";
  // Takes the template by value, so each case fills its own copy: with(dl, 1) gives "echo 1 >
  // ...". The text must contain "%d", or replace throws.
  auto with = [](std::string s, int v) { return s.replace(s.find("%d"), 2, std::to_string(v)); };
  struct Case {
    void (*method)(int);
    int arg;
    std::vector<std::string> events;
    std::vector<std::string> logs;
  } cases[] = {
      {modem::DownloadModeReset, 1, {stopMux, stopRil, with(dl, 1)},
       {"com_merrow_downloadmode ENTER", "com_merrow_downloadmode"}},
      {modem::DownloadModeReset, 0, {with(dl, 0), "sleep: 2000000", startMux, startRil},
       {"com_merrow_downloadmode ENTER"}},
      {modem::DownloadModeReset, 7, {with(dl, 0), "sleep: 2000000", startMux, startRil},
       {"com_merrow_downloadmode ENTER"}},
      {modem::ModemReset, 1, {with(pw, 1), "sleep: 2000000", startMux, startRil},
       {"com_merrow_modemreset ENTER", "com_merrow_modemreset"}},
      {modem::ModemReset, 0, {stopMux, stopRil, with(pw, 0)}, {"com_merrow_modemreset ENTER"}},
      {modem::ModemReset, -1, {stopMux, stopRil, with(pw, 0)}, {"com_merrow_modemreset ENTER"}},
  };
  // Only 1 selects the "on" branch; 0, 7 and -1 share the other. Services stop before the switch
  // is written, and start only after the switch and a wait. The trace and log are cleared so that
  // each case sees its own events alone.
  for (const auto& c : cases) {
    trace.Clear();
    log.Clear();
    c.method(c.arg);
    EXPECT_EQ(trace.Events(), c.events) << c.arg;
    EXPECT_EQ(log.Texts(), c.logs) << c.arg;
  }
  EXPECT_EQ(modem.Received(0), "");  // these never touch the AT channel
}

TEST_F(Modem, EveryAnswerBelongsToItsOwnCommand) {
  stale::Run(modem, trace, log, [] { return modem::ReadSoftwareVersion(); }, [](int target) { modem::UsbChange(target); });
}
