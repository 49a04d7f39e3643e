// Start/stop storm: random pppd behaviours (ends at once, comes up, stays
// silent), stray child signals, pppd killed, stop+start+stop bursts, a
// gateway echoing every datagram and the daemon's waits and timer periods
// divided. Run under ThreadSanitizer too: any report ends the daemon with
// a status other than 0.
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "LinkFixture.h"

namespace {

using tollantest::Client;
using tollantest::FastLinkFixture;
using tollantest::WaitFor;

// The daemon's children that have ended but were not reaped.
int Zombies(pid_t daemon) {
  int n = 0;
  std::istringstream children(
      tollantest::ReadProcFile("/proc/" + std::to_string(daemon) + "/task/" + std::to_string(daemon) + "/children"));
  pid_t child;
  while (children >> child) n += tollantest::ProcessState(child) == 'Z' ? 1 : 0;
  return n;
}

class LinkStormTest : public FastLinkFixture {
 protected:
  // Checks every millisecond, heartbeats every 300 ms, 10 ms stop pauses.
  LinkStormTest() : FastLinkFixture(200) {}
  void SetUp() override {
    FastLinkFixture::SetUp();
    if (HasFatalFailure()) return;
    echo_ = std::thread([this] {
      std::string d;
      while (!stop_.load()) {
        if (gateway_.Receive(&d, 100)) gateway_.SendBack(d);
      }
    });
    events_ = std::thread([this] {
      std::string m;
      while (!stop_.load()) {
        if (!info_->Receive(&m, 100)) continue;
        std::lock_guard<std::mutex> lock(mu_);
        words_.push_back(m);
      }
    });
  }
  void TearDown() override {
    stop_.store(true);
    if (echo_.joinable()) echo_.join();
    if (events_.joinable()) events_.join();
    FastLinkFixture::TearDown();
  }
  std::vector<std::string> Words() {
    std::lock_guard<std::mutex> lock(mu_);
    return words_;
  }

  std::atomic<bool> stop_{false};
  std::thread echo_, events_;
  std::mutex mu_;
  std::vector<std::string> words_;
};

TEST_F(LinkStormTest, DaemonStaysSoundThroughAStartStopStorm) {
  const char* seedText = getenv("QN_STORM_SEED");
  const unsigned seed = seedText ? static_cast<unsigned>(atoi(seedText)) : 20260101u;
  std::mt19937 rng(seed);
  SCOPED_TRACE("QN_STORM_SEED=" + std::to_string(seed));
  const char* const modes[] = {"exit", "up", "quiet"};
  auto start = [&](const std::string& mode) {
    daemon_->SetPppdMode(mode);
    return std::vector<std::string>{"startppp", "127.0.0.1", std::to_string(gateway_.Port()), std::to_string(kStreamId),
                                    "alice", "pw-S3cret", "net", rng() % 2 ? "1" : "0", "10.20.30.40"};
  };
  int answered = 0, asked = 0;
  for (int round = 0; round < 250; ++round) {
    switch (rng() % 7) {
      case 0:
      case 1:
        cmd_->Send(start(modes[rng() % 3]));
        break;
      case 2:
        cmd_->Send({"stopppp"});
        break;
      case 3: {
        std::vector<std::string> burst = {"stopppp"};
        for (const auto& m : start(modes[rng() % 3])) burst.push_back(m);
        burst.push_back("stopppp");
        cmd_->Send(burst);
        break;
      }
      case 4:
        kill(daemon_->Pid(), SIGCHLD);
        break;
      case 5: {
        pid_t pppd = atoi(daemon_->PppdFile("pid").c_str());
        if (pppd > 0 && tollantest::ProcessState(pppd) != 0) kill(pppd, SIGKILL);
        break;
      }
      default: {
        // The command socket answers throughout.
        ++asked;
        cmd_->Send({"getimsi"});
        std::string a, b;
        if (cmd_->Receive(&a, 15000) && cmd_->Receive(&b, 2000) && a == "succresult") ++answered;
        break;
      }
    }
    // Now and then a link lives long enough for its check to give up and
    // for heartbeats.
    std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 12 == 0 ? 700 : rng() % 40));
  }
  EXPECT_EQ(answered, asked);

  // Wind down: the last link stopped, everything put back, nothing left.
  cmd_->Send({"stopppp"});
  cmd_->Send({"getimsi"});
  std::string a, b;
  ASSERT_TRUE(cmd_->Receive(&a, 15000) && cmd_->Receive(&b, 2000));
  EXPECT_EQ(a, "succresult");
  EXPECT_TRUE(WaitFor([&] { return daemon_->Property("tarvo.tollan.enable") == "false"; }, 10000));
  EXPECT_TRUE(WaitFor([&] { return !HasRoute("281E140A"); }, 10000)) << tollantest::RouteTable();
  EXPECT_TRUE(WaitFor([&] { return Zombies(daemon_->Pid()) == 0; }, 10000));
  const std::set<std::string> valid = {"pppstatus", "connect", "disconnect", "connectfail"};
  std::map<std::string, int> seen;
  for (const auto& w : Words()) {
    EXPECT_TRUE(valid.count(w)) << w;
    ++seen[w];
  }
  printf("storm: %d starts logged, events connect=%d disconnect=%d connectfail=%d, heartbeats=%d\n",
         daemon_->CountLog("[tollan-ppp] tarvoPPPStart cfg "), seen["connect"], seen["disconnect"],
         seen["connectfail"], daemon_->CountLog("[tollan-ppp] doCmdHeartBeat() do"));
  EXPECT_EQ(daemon_->StopWith(SIGTERM, 30000), 0);
}

}  // namespace
