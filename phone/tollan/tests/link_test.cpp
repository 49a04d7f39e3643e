// The PPP link end to end: fake pppd on the pseudo-terminal, the test as
// the gateway, the kernel routes of the namespace.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <string>

#include "LinkFixture.h"

namespace {

using tollantest::FastLinkFixture;
using tollantest::LinkFixture;
using tollantest::TunnelPacket;
using tollantest::WaitFor;

uint64_t SignalMask(const std::string& hex) { return hex.empty() ? ~uint64_t{0} : std::stoull(hex, nullptr, 16); }

// The signals this test process came with ignored (as /proc shows them).
uint64_t InheritedIgnored() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("SigIgn:", 0) == 0) return SignalMask(line.substr(7));
  return 0;
}

// pppd must find none of the daemon's own signals ignored (it puts them back
// to default) and nothing ignored that the test did not come with: what a
// starter ignored in signals no program may change (the C library's own)
// passes through, so a fixed zero would depend on who ran the test.
void ExpectPppdIgnoresNothingOfTheDaemons(const std::string& pppdHex) {
  const uint64_t pppd = SignalMask(pppdHex);
  uint64_t daemons = 0;
  for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGCHLD, SIGPIPE}) daemons |= uint64_t{1} << (sig - 1);
  EXPECT_EQ(pppd & daemons, 0u) << pppdHex;
  EXPECT_EQ(pppd & ~InheritedIgnored(), 0u) << pppdHex;
}

// 10.20.30.40 and 127.0.0.1 as the route file shows them, through the
// metric-1 gateway 192.168.50.9.
const char kCtrlRoute[] = "wl0\t281E140A\t0932A8C0\t0007";
const char kGwRoute[] = "wl0\t0100007F\t0932A8C0\t0007";
const char kMetricZeroDefault[] = "wl0\t00000000\t0132A8C0";

TEST_F(LinkFixture, UpLinkRelaysBothWaysAndStopPutsEverythingBack) {
  StartPpp("up", "true");  // "true" is not the heartbeat flag
  ASSERT_EQ(NextEvent(15000), "connect");
  EXPECT_FALSE(HasRoute(kMetricZeroDefault));
  EXPECT_TRUE(HasRoute(kCtrlRoute)) << tollantest::RouteTable();
  EXPECT_TRUE(HasRoute(kGwRoute)) << tollantest::RouteTable();
  EXPECT_EQ(daemon_->Property("tarvo.tollan.enable"), "true");
  EXPECT_EQ(daemon_->Property("net.gprs.http-proxy"), "");
  EXPECT_NE(daemon_->PppdFile("argv").find("\nuser\nalice\npassword\npw-S3cret\n"), std::string::npos);
  // Sockets, pipes and the master are close-on-exec: pppd inherits none,
  // and it starts with none of the daemon's signal settings.
  EXPECT_EQ(daemon_->PppdFile("fds"), "");
  ExpectPppdIgnoresNothingOfTheDaemons(daemon_->PppdFile("sigign"));
  EXPECT_EQ(daemon_->PppdFile("sigblk"), "0000000000000000");
  bool sawMaster = false;
  for (const auto& f : tollantest::OpenFds(daemon_->Pid())) {
    if (f.fd <= 2) continue;
    EXPECT_TRUE(f.flags & O_CLOEXEC) << f.fd << " " << f.target;
    if (f.target == "/dev/ptmx") {
      sawMaster = true;
      EXPECT_TRUE(f.flags & O_NONBLOCK);
    }
  }
  EXPECT_TRUE(sawMaster);
  EXPECT_TRUE(daemon_->WaitLog(
      "[tollan-ppp] tarvoPPPStart cfg ip=127.0.0.1 port=" + std::to_string(gateway_.Port()) +
          " streamid=4660 user=alice apnType=net ctrlIP=10.20.30.40 hb=0",
      0));

  // pppd to gateway: one datagram, type 197 and the stream id in front.
  std::string d;
  ASSERT_TRUE(gateway_.Receive(&d, 5000));
  EXPECT_EQ(d, TunnelPacket(0xC5, kStreamId, "HELLO-PPP"));

  // Gateway to pppd: only the right stream id with data reaches it.
  gateway_.SendBack(TunnelPacket(0xC5, kStreamId, "PING1"));
  gateway_.SendBack(TunnelPacket(0xC5, 99, "BAD"));
  gateway_.SendBack(TunnelPacket(0xC5, kStreamId, ""));
  gateway_.SendBack(TunnelPacket(0xC5, kStreamId, "").substr(0, 7));
  gateway_.SendBack(TunnelPacket(0xC5, kStreamId, std::string(1501, 'L')));  // longer than the room: dropped
  gateway_.SendBack(TunnelPacket(0xC5, kStreamId, std::string(1500, 'M')));
  gateway_.SendBack(TunnelPacket(0x00, kStreamId, "PING2"));  // the type is not examined
  const std::string want = "PING1" + std::string(1500, 'M') + "PING2";
  ASSERT_TRUE(WaitFor([&] { return daemon_->PppdFile("received").size() >= want.size(); }, 5000));
  EXPECT_EQ(daemon_->PppdFile("received"), want);
  EXPECT_EQ(daemon_->CountLog("[tollan-ppp] serverSocketHandleCB() fail, datagram too long, len=1509"), 1);
  EXPECT_EQ(daemon_->CountLog("[tollan-ppp] serverSocketHandleCB() fail, streamID wrong  cur=4660, pkg=99"), 1);

  // pppd took DNS values of its own; the stop puts the saved ones back.
  daemon_->SetProperty("net.dns1", "10.64.0.1");
  daemon_->SetProperty("net.dns2", "");
  auto begin = std::chrono::steady_clock::now();
  cmd_->Send({"stopppp"});
  ASSERT_EQ(NextEvent(15000), "disconnect");
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
  EXPECT_FALSE(HasRoute(kCtrlRoute));
  EXPECT_FALSE(HasRoute(kGwRoute));
  EXPECT_EQ(daemon_->Property("net.dns1"), "192.168.50.1");
  EXPECT_EQ(daemon_->Property("net.dns2"), "8.8.8.8");
  EXPECT_EQ(daemon_->Property("tarvo.tollan.enable"), "false");
  EXPECT_TRUE(info_->Silent(500));
  ExpectNoPasswordInMemory();
}

TEST_F(LinkFixture, PppdEndingBeforeTheLinkIsUpGivesConnectFailAndLeavesIdle) {
  StartPpp("exit");
  ASSERT_EQ(NextEvent(15000), "connectfail");
  EXPECT_TRUE(daemon_->WaitLog("[tollan-ppp] tarvoPPPWaitExit, ppp is connect fail", 5000));
  EXPECT_TRUE(daemon_->WaitLog("[tollan-util] tarvoUtilWaitPPPdExit() end satus=3", 0));
  // The event goes out before the stop takes the link down.
  EXPECT_TRUE(WaitFor([&] { return !HasRoute(kCtrlRoute); }, 10000)) << tollantest::RouteTable();
  EXPECT_TRUE(WaitFor([&] { return daemon_->Property("tarvo.tollan.enable") == "false"; }, 10000));
  EXPECT_TRUE(info_->Silent(500));  // one event only

  // Idle again: a new start goes through.
  StartPpp("up");
  EXPECT_EQ(NextEvent(15000), "connect");
  // The daemon's end stops the link.
  EXPECT_EQ(daemon_->StopWith(SIGTERM, 20000), 0);
  EXPECT_TRUE(daemon_->WaitLog("[tollan-ppp] tarvoPPPQuit  stop ppp for tollan exit", 0));
  EXPECT_FALSE(HasRoute(kCtrlRoute));
}

TEST_F(LinkFixture, UpLinkLosingPppdDisconnectsAndStaysStartedUntilStop) {
  StartPpp("up");
  ASSERT_EQ(NextEvent(15000), "connect");
  std::string pid = daemon_->PppdFile("pid");
  ASSERT_FALSE(pid.empty());
  kill(atoi(pid.c_str()), SIGKILL);
  ASSERT_EQ(NextEvent(10000), "disconnect");
  EXPECT_TRUE(daemon_->WaitLog("[tollan-ppp] tarvoPPPWaitExit, by ppp is passive disconnect", 0));
  EXPECT_TRUE(HasRoute(kCtrlRoute));  // still started

  StartPpp("up");  // ignored while started
  cmd_->Send({"getimsi"});
  std::string m;
  ASSERT_TRUE(cmd_->Receive(&m));  // the start before it was handled
  EXPECT_EQ(daemon_->CountLog("[tollan-ppp] tarvoPPPStart cfg "), 1);

  cmd_->Send({"stopppp"});
  ASSERT_TRUE(daemon_->WaitLog("[tollan-ppp] tarvoPPPStop() .... ", 10000));
  ASSERT_TRUE(WaitFor([&] { return !HasRoute(kCtrlRoute); }, 10000));
  StartPpp("up");
  EXPECT_EQ(NextEvent(15000), "connect");
}

TEST_F(LinkFixture, StartWithTheSameGatewayAndControlAddressAddsOneHostRoute) {
  daemon_->SetPppdMode("up");
  cmd_->Send({"startppp", "10.20.30.40", "9", "1", "u", "pw-S3cret", "wap", "0", "10.20.30.40"});
  ASSERT_EQ(NextEvent(15000), "connect");
  EXPECT_EQ(daemon_->CountLog("[tollan-util] tarvoUtilAddHostRouteForWifi() ifname=wl0"), 1);
  EXPECT_TRUE(HasRoute(kCtrlRoute));
  EXPECT_EQ(daemon_->Property("net.gprs.http-proxy"), "http://10.0.0.172:80/");
  cmd_->Send({"stopppp"});
  ASSERT_EQ(NextEvent(15000), "disconnect");
  EXPECT_EQ(daemon_->CountLog("[tollan-util] tarvoUtilDelHostRouteForWifi() ifname=wl0"), 1);
  EXPECT_EQ(daemon_->CountLog("[tollan-net] tarvoNetDelHostRoute() no find route item"), 0);
}

TEST_F(LinkFixture, ControlAddressZeroGetsNoHostRouteAndTheStartGoesOn) {
  const char kZeroRoute[] = "wl0\t00000000\t0932A8C0\t0007";
  StartPpp("up", "0", "127.0.0.1", "0.0.0.0");
  ASSERT_EQ(NextEvent(15000), "connect");
  EXPECT_FALSE(HasRoute(kZeroRoute)) << tollantest::RouteTable();
  EXPECT_TRUE(HasRoute(kGwRoute)) << tollantest::RouteTable();
  EXPECT_EQ(daemon_->CountLog("[tollan-util] tarvoUtilAddHostRouteForWifi() wrong, not an IPv4 address"), 1);
  cmd_->Send({"stopppp"});
  ASSERT_EQ(NextEvent(15000), "disconnect");
  // No host route of the link outlives it.
  EXPECT_FALSE(HasRoute(kZeroRoute)) << tollantest::RouteTable();
  EXPECT_FALSE(HasRoute(kGwRoute)) << tollantest::RouteTable();
  EXPECT_FALSE(HasRoute("\t0007\t")) << tollantest::RouteTable();
}

TEST_F(LinkFixture, StopAndTheDaemonsEndCompleteWhenPppdStopsReading) {
  StartPpp("stall");
  ASSERT_EQ(NextEvent(15000), "connect");
  std::string d;
  ASSERT_TRUE(gateway_.Receive(&d, 5000));  // the gateway learns the daemon's port
  const std::string block = TunnelPacket(0xC5, kStreamId, std::string(1400, 'F'));
  for (int i = 0; i < 3000; ++i) gateway_.SendBack(block);
  EXPECT_TRUE(daemon_->WaitLog("[tollan-ppp] serverSocketHandleCB() fail, pppd takes no more, dropped", 10000));
  cmd_->Send({"stopppp"});
  EXPECT_EQ(NextEvent(15000), "disconnect");
  EXPECT_EQ(daemon_->StopWith(SIGTERM, 15000), 0);
}

TEST_F(LinkFixture, StoppedOrContinuedPppdIsNotItsEnd) {
  StartPpp("up");
  ASSERT_EQ(NextEvent(15000), "connect");
  pid_t pppd = atoi(daemon_->PppdFile("pid").c_str());
  ASSERT_GT(pppd, 0);
  kill(pppd, SIGSTOP);
  ASSERT_TRUE(WaitFor([&] { return tollantest::ProcessState(pppd) == 'T'; }, 5000));
  kill(pppd, SIGCONT);
  EXPECT_TRUE(info_->Silent(500));
  EXPECT_EQ(daemon_->CountLog("[tollan] signalsHandleCB signal=17"), 0);
  kill(pppd, SIGKILL);
  EXPECT_EQ(NextEvent(10000), "disconnect");
}

TEST_F(LinkFixture, BadAddressesFailTheStartWithoutARoute) {
  for (const auto& pair : {std::make_pair(std::string("not-an-ip"), std::string("10.20.30.40")),
                           std::make_pair(std::string("127.0.0.1"), std::string("")),
                           std::make_pair(std::string("1.2.3.4.5"), std::string("10.20.30.40"))}) {
    StartPpp("up", "0", pair.first, pair.second);
    EXPECT_TRUE(daemon_->WaitLog("[tollan-ppp] tarvoPPPStart fail, not an IPv4 address", 5000));
    EXPECT_FALSE(HasRoute("\tFFFFFFFF\t")) << tollantest::RouteTable();
    EXPECT_FALSE(HasRoute(kCtrlRoute)) << tollantest::RouteTable();
  }
  EXPECT_TRUE(info_->Silent(300));
  EXPECT_EQ(daemon_->PppdFile("argv"), "");
  EXPECT_NE(daemon_->Property("tarvo.tollan.enable"), "true");
  StartPpp("up");
  EXPECT_EQ(NextEvent(15000), "connect");
}

TEST_F(LinkFixture, StartWhoseGatewayCannotBeReachedFails) {
  ASSERT_TRUE(tollantest::Ip("route del default dev wl0 metric 1"));
  StartPpp("up", "0", "203.0.113.5", "203.0.113.6");
  EXPECT_TRUE(daemon_->WaitLog("[tollan-ppp] tarvoPPPStart fail,  connect upd socket wrong, err=", 5000));
  EXPECT_TRUE(WaitFor([&] { return daemon_->Property("tarvo.tollan.enable") == "false"; }, 5000));
  EXPECT_EQ(daemon_->PppdFile("argv"), "");
  EXPECT_TRUE(info_->Silent(300));
  ASSERT_TRUE(tollantest::Ip("route add default via 192.168.50.9 dev wl0 metric 1"));
  StartPpp("up");
  EXPECT_EQ(NextEvent(15000), "connect");
}

TEST_F(LinkFixture, FailedStartTakesBackOnlyWhatItDidAndForgetsThePassword) {
  // A host route to the gateway that was there before, and no terminal.
  ASSERT_TRUE(tollantest::Ip("route add 10.9.9.9 via 192.168.50.9 dev wl0"));
  ASSERT_EQ(unlink((root_.Dir() + "/dev/ptmx").c_str()), 0);
  StartPpp("up", "0", "10.9.9.9");
  ASSERT_TRUE(daemon_->WaitLog("[tollan-ppp] tarvoPPPStart fail,  tarvoUtilGetPTY() wrong", 5000));
  EXPECT_TRUE(WaitFor([&] { return !HasRoute(kCtrlRoute); }, 5000)) << tollantest::RouteTable();
  EXPECT_TRUE(HasRoute("wl0\t0909090A\t0932A8C0")) << tollantest::RouteTable();
  EXPECT_EQ(daemon_->Property("tarvo.tollan.enable"), "false");
  EXPECT_EQ(daemon_->PppdFile("argv"), "");
  ExpectNoPasswordInMemory();
}

TEST_F(FastLinkFixture, StatusClientThatNeverReadsIsClosedAndTheLinkGoesOn) {
  // Each start's pppd ends at once: one "connectfail" per start, none read.
  // A start ends when pppd's end is served, or, when that comes late (a
  // loaded machine, the checks divided), when the link check gives up
  // first; either way it sends "connectfail".
  auto ends = [&] {
    int n = 0;
    for (const auto& t : daemon_->LogTexts()) {
      n += t == "[tollan-ppp] tarvoPPPWaitExit, ppp is connect fail" ||
           t == "[tollan-ppp] checkPPPTimerCB is fail, ppp is connect timeout ";
    }
    return n;
  };
  daemon_->SetPppdMode("exit");
  int i = 0;
  for (; i < 200; ++i) {
    StartPpp("exit");
    if (!WaitFor([&] { return ends() > i; }, 10000)) break;
  }
  EXPECT_EQ(i, 200);
  EXPECT_TRUE(daemon_->WaitLog("[tollan-comm] status client takes no more events", 0));
  info_.reset(new tollantest::Client(daemon_->InfoPath()));
  ASSERT_TRUE(WaitFor([&] { return daemon_->CountLog("accept info socket") == 2; }, 5000));
  StartPpp("exit");
  EXPECT_EQ(NextEvent(10000), "connectfail");
}

}  // namespace
