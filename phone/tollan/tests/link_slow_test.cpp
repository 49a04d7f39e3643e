// The link's two long waits: the check giving up after 151 failed checks
// (about 30 s), and the heartbeat every 60 s.
#include <chrono>

#include "LinkFixture.h"

namespace {

using tollantest::LinkFixture;
using tollantest::TunnelPacket;

TEST_F(LinkFixture, LinkThatNeverGetsAnAddressFailsAtThe151stCheckWithOneEvent) {
  auto begin = std::chrono::steady_clock::now();
  StartPpp("quiet");
  ASSERT_EQ(NextEvent(60000), "connectfail");
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::seconds(29));
  EXPECT_TRUE(daemon_->WaitLog("[tollan-ppp] checkPPPTimerCB is fail, ppp is connect timeout ", 0));
  EXPECT_TRUE(daemon_->WaitLog("[tollan-ppp] tarvoPPPWaitExit, by ppp is connect timeout", 10000));
  EXPECT_TRUE(info_->Silent(1000));  // pppd's end sends no second event
  EXPECT_EQ(daemon_->Property("tarvo.tollan.enable"), "false");
}

TEST_F(LinkFixture, HeartbeatGoesOutSixtySecondsAfterTheStart) {
  auto begin = std::chrono::steady_clock::now();
  StartPpp("up", "1");
  ASSERT_EQ(NextEvent(15000), "connect");
  std::string d;
  ASSERT_TRUE(gateway_.Receive(&d, 5000));  // pppd's first block
  EXPECT_EQ(d, TunnelPacket(0xC5, kStreamId, "HELLO-PPP"));
  ASSERT_TRUE(gateway_.Receive(&d, 90000));
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::seconds(59));
  EXPECT_EQ(d, TunnelPacket(0xCA, kStreamId, std::string(30, '\0')));
  cmd_->Send({"stopppp"});
  EXPECT_EQ(NextEvent(15000), "disconnect");
}

}  // namespace
