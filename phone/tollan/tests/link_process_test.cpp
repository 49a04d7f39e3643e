// The link module in this process, with the fake pppd and the test as the
// gateway: timer callbacks that come late.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <LogCapture.h>
#include <TestRoot.h>
#include <cutils/properties.h>
#include <device/Sleep.h>
#include <standin/Properties.h>

#include <string.h>

#include "TollanHarness.h"
#include "tarvoUtils.h"
#include "tarvoppp.h"

namespace {

using tollantest::Gateway;
using tollantest::TunnelPacket;

// Runs the link module inside the test process, so a test can call the timer callbacks directly
// with a generation of its choice.
class LinkInProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.Symlink("/system/bin/pppd", TOLLAN_FAKE_PPPD);
    root_.Symlink("/dev/ptmx", "/dev/ptmx");
    root_.Symlink("/proc/net/route", "/proc/net/route");
    root_.MakeNode("/pppd/mode", "quiet");
    setenv("QN_FAKE_PPPD_DIR", root_.At("/pppd").c_str(), 1);
    standin::SetPropertyDir(root_.At("/props").c_str());
    // Sleeps that go through the device layer return at once, so stops do not slow the test.
    device::SetSleepHandler([](unsigned long long) {});
    tarvoUtilInit();
    tarvoPPPInit(nullptr);
  }
  void TearDown() override {
    // The link ends first, while the properties and the sleep handler it was started with are
    // still in place.
    tarvoPPPQuit();
    // Reaps the children that have already ended; the loop stops at 0 (some still running) as well
    // as at -1 (none left).
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    device::SetSleepHandler(nullptr);
    standin::SetPropertyDir(nullptr);
    unsetenv("QN_FAKE_PPPD_DIR");
  }
  PppStartConfig Config(int hb) {
    PppStartConfig cfg;
    memset(&cfg, 0, sizeof(cfg));
    strcpy(cfg.ip, "127.0.0.1");
    snprintf(cfg.port, sizeof(cfg.port), "%d", gateway_.Port());
    strcpy(cfg.streamid, "77");
    strcpy(cfg.user, "u");
    strcpy(cfg.password, "p");
    strcpy(cfg.apnType, "net");
    strcpy(cfg.ctrlIP, "127.0.0.1");
    cfg.hb = hb;
    return cfg;
  }
  std::string Enable() {
    char v[PROPERTY_VALUE_MAX];
    property_get("tarvo.tollan.enable", v, "");
    return v;
  }
  testkit::TestRoot root_;
  testkit::LogCapture log_;
  Gateway gateway_;
};

TEST_F(LinkInProcessTest, TimerCallbackOfAnEarlierLinkDoesNothingToTheCurrentOne) {
  PppStartConfig cfg = Config(1);
  ASSERT_EQ(tarvoPPPStart(&cfg), 1);
  tarvoPPPStop();
  ASSERT_EQ(tarvoPPPStart(&cfg), 1);
  // Callbacks carry the generation of the link that armed their timer.
  union sigval earlier;
  // The first start made generation 1 and the second made generation 2, so 1 now belongs to a link
  // that is gone.
  earlier.sival_int = 1;
  heartBeatTimerCB(earlier);
  std::string d;
  EXPECT_FALSE(gateway_.Receive(&d, 500));
  for (int i = 0; i < 200; ++i) checkPPPTimerCB(earlier);  // would be past the 151st check
  EXPECT_EQ(Enable(), "true");

  // The same callback with the current generation does send, which shows that the silence above
  // came from the generation check and not from a broken link. The datagram has type 0xCA, stream
  // id 77 and 30 zero bytes.
  union sigval current;
  current.sival_int = 2;
  heartBeatTimerCB(current);
  ASSERT_TRUE(gateway_.Receive(&d, 5000));
  EXPECT_EQ(d, TunnelPacket(0xCA, 77, std::string(30, '\0')));
  tarvoPPPStop();
  EXPECT_EQ(Enable(), "false");
}

}  // namespace
