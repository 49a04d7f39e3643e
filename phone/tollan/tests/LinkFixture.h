// A daemon in this process's network namespace with a Wi-Fi stand-in
// "wl0" (default routes of metric 0 and 1), DNS values, a gateway on
// 127.0.0.1 and a status client.
#pragma once

#include <gtest/gtest.h>

#include <TestRoot.h>

#include <memory>

#include "TollanHarness.h"

namespace tollantest {

class LinkFixture : public ::testing::Test {
 protected:
  static constexpr int kStreamId = 4660;

  void SetUp() override {
    Ip("link del wl0");
    ASSERT_TRUE(Ip("tuntap add dev wl0 mode tun"));
    ASSERT_TRUE(Ip("link set wl0 up"));
    ASSERT_TRUE(Ip("addr add 192.168.50.2/24 dev wl0"));
    ASSERT_TRUE(Ip("route add default via 192.168.50.1 dev wl0 metric 0"));
    ASSERT_TRUE(Ip("route add default via 192.168.50.9 dev wl0 metric 1"));
    daemon_.reset(new Daemon(root_.Dir(), TOLLAN_PELLOR));
    daemon_->SetProperty("wifi.interface", "wl0");
    daemon_->SetProperty("net.dns1", "192.168.50.1");
    daemon_->SetProperty("net.dns2", "8.8.8.8");
    daemon_->SetProperty("net.gprs.http-proxy", "before");
    BeforeStart(*daemon_);
    ASSERT_TRUE(daemon_->Start());
    info_.reset(new Client(daemon_->InfoPath()));
    ASSERT_TRUE(daemon_->WaitLog("accept info socket", 5000));
    cmd_.reset(new Client(daemon_->CmdPath()));
  }
  void TearDown() override {
    cmd_.reset();
    info_.reset();
    if (daemon_->Running()) {
      EXPECT_EQ(daemon_->StopWith(SIGTERM, 20000), 0);
    }
    for (const auto& t : daemon_->LogTexts()) EXPECT_EQ(t.find("pw-S3cret"), std::string::npos) << t;
    daemon_.reset();
    Ip("link del wl0");
  }
  virtual void BeforeStart(Daemon&) {}
  void StartPpp(const std::string& mode, const std::string& hb = "0", const std::string& ip = "127.0.0.1",
                const std::string& ctrlIP = "10.20.30.40") {
    daemon_->SetPppdMode(mode);
    cmd_->Send({"startppp", ip, std::to_string(gateway_.Port()), std::to_string(kStreamId), "alice", "pw-S3cret",
                "net", hb, ctrlIP});
  }
  // The password as "envargs" carries it (two letters a byte).
  static std::string EnvArgsForm(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
      out += static_cast<char>('A' + (c >> 4));
      out += static_cast<char>('A' + (c & 0x0F));
    }
    return out;
  }
  void ExpectNoPasswordInMemory() {
    EXPECT_FALSE(MemoryHolds(daemon_->Pid(), "pw-S3cret"));
    EXPECT_FALSE(MemoryHolds(daemon_->Pid(), EnvArgsForm("pw-S3cret")));
  }
  // The next status event's word, "" when none within the wait.
  std::string NextEvent(int timeoutMs) {
    std::string a, b;
    if (!info_->Receive(&a, timeoutMs)) return "";
    EXPECT_EQ(a, "pppstatus");
    if (!info_->Receive(&b, 2000)) return "";
    return b;
  }
  static bool HasRoute(const std::string& part) { return RouteTable().find(part) != std::string::npos; }

  testkit::TestRoot root_;
  Gateway gateway_;
  std::unique_ptr<Daemon> daemon_;
  std::unique_ptr<Client> info_;
  std::unique_ptr<Client> cmd_;
};

// The same with the daemon's waits and timer periods divided, for tests
// that run many links.
class FastLinkFixture : public LinkFixture {
 protected:
  explicit FastLinkFixture(int divisor = 50) : divisor_(divisor) {}
  void BeforeStart(Daemon& d) override { d.AddEnv("QN_TOLLAN_TIME_DIVISOR=" + std::to_string(divisor_)); }
  const int divisor_;
};

}  // namespace tollantest
