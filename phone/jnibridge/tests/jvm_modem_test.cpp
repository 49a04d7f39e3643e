// The modem methods as the application sees them through the JVM.
#include "CitFixture.h"
#include "PtyModem.h"
#include "SeamTrace.h"
#include "StaleReplies.h"

namespace {

// Calls the modem methods through the JVM while a pseudo-terminal plays the modem and a trace
// records shell commands and waits in one list. Setup runs the base fixture first, then links the
// terminal into its root at the channel path. Version replies are fed from the sleep hook, so they
// arrive while the bridge waits.
class ModemJni : public CitFixture {
 protected:
  testkit::SeamTrace trace;
  testkit::PtyModem modem;
  void SetUp() override {
    CitFixture::SetUp();
    modem.LinkAt(root, "/dev/gsmmux5");
  }
};

}  // namespace

// Bytes that are not modified UTF-8 come back one character per byte
// instead of aborting the application.
TEST_F(ModemJni, VersionKeepsEveryByteAsOneCharacter) {
  const std::string reply = std::string("\r\n\xC0\x80\xFF\xED\xA0\x80\xF0\x9F\x98\x80 V1\r\nOK\r\n");
  trace.OnSleep([&](unsigned long long) { modem.Reply(reply); });
  std::u16string want;
  // Going through unsigned char keeps 0xFF as U+00FF; a signed char would be sign-extended to
  // U+FFFF.
  for (unsigned char c : reply) want += static_cast<char16_t>(c);
  EXPECT_EQ(String("native_getsprscmversion", "()Ljava/lang/String;"), want);
  EXPECT_EQ(modem.Received(9), "AT+CGMR\r\n");
  EXPECT_EQ(modem.OpenByOthers(), 0);
}

TEST_F(ModemJni, FullReplyAndNoChannel) {
  // Longer than the bridge returns: 512 of the 600 bytes come back.
  std::string reply(600, 'v');
  trace.OnSleep([&](unsigned long long) { modem.Reply(reply); });
  EXPECT_EQ(String("native_getsprscmversion", "()Ljava/lang/String;"), std::u16string(512, u'v'));
  std::remove(root.At("/dev/gsmmux5").c_str());
  EXPECT_EQ(String("native_getsprscmversion", "()Ljava/lang/String;"), u"");
}

TEST_F(ModemJni, VoidMethodsReachTheShellInOrder) {
  Void("native_usbchange", "(I)V", {I(1)});
  Void("native_downloadmodereset", "(I)V", {I(1)});
  Void("native_modemreset", "(I)V", {I(1)});
  // The trace is not cleared between the three calls, so this list is their events joined end to
  // end.
  std::vector<std::string> want = {
      "shell: echo 1 > /sys/bus/platform/devices/modem_ipc_sp.0/usb_switch",
      "shell: /system/bin/stop gsm0710d",
      "shell: /system/bin/stop ril-daemon_2th",
      "shell: echo 1 > /sys/bus/platform/devices/modem_ipc_sp.0/download_mode",
      "shell: echo 1 > /sys/bus/platform/devices/modem_ipc_sp.0/power_on",
      "sleep: 2000000",
      "shell: /system/bin/start gsm0710d",
      "shell: /system/bin/start ril-daemon_2th"};
  EXPECT_EQ(trace.Events(), want);
  EXPECT_EQ(modem.Received(11), "AT+SUSB=1\r\n");
}

TEST_F(ModemJni, EveryAnswerBelongsToItsOwnCommand) {
  auto version = [&] {
    std::string bytes;
    for (char16_t c : String("native_getsprscmversion", "()Ljava/lang/String;")) bytes += static_cast<char>(c);
    return bytes;
  };
  stale::Run(modem, trace, log, version, [&](int target) { Void("native_usbchange", "(I)V", {I(target)}); });
}
