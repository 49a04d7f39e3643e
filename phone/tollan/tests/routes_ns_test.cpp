// Routes through the kernel, in this process's own network namespace: a
// Wi-Fi stand-in interface "wl0" with two default routes.
#include <gtest/gtest.h>

#include <LogCapture.h>
#include <TestRoot.h>
#include <cutils/properties.h>
#include <standin/Properties.h>

#include <arpa/inet.h>

#include <algorithm>

#include "TollanHarness.h"
#include "tarvoNet.h"
#include "tarvoUtils.h"

namespace {

using tollantest::Ip;
using tollantest::RouteTable;

bool HasLine(const std::string& table, const std::string& part) { return table.find(part) != std::string::npos; }

class RoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The result is ignored because wl0 normally does not exist yet. One left by an aborted run
    // would make the tuntap line below fail.
    Ip("link del wl0");
    ASSERT_TRUE(Ip("tuntap add dev wl0 mode tun"));
    ASSERT_TRUE(Ip("link set wl0 up"));
    ASSERT_TRUE(Ip("addr add 192.168.50.2/24 dev wl0"));
    // Points the route file under the test root at the kernel's live one, so lookups see the
    // routes made with Ip.
    root_.Symlink("/proc/net/route", "/proc/net/route");
    standin::SetPropertyDir(root_.At("/props").c_str());
    // The ForWifi functions take no interface argument; this property tells them which one to use.
    property_set("wifi.interface", "wl0");
  }
  void TearDown() override {
    // Removing the interface also removes its routes, so nothing carries over to the next test.
    Ip("link del wl0");
    standin::SetPropertyDir(nullptr);
  }
  testkit::TestRoot root_;
};

TEST_F(RoutesTest, StartRoadDeletesMetricZeroDefaultAndAddsHostRoutesThroughTheNextOne) {
  ASSERT_TRUE(Ip("route add default via 192.168.50.1 dev wl0 metric 0"));
  ASSERT_TRUE(Ip("route add default via 192.168.50.9 dev wl0 metric 1"));
  // Must run before the host routes are added: they take their gateway from the default route that
  // is left, here .9 with metric 1.
  tarvoUtilDelInvalidDefaultRouteForWifi();
  std::string t = RouteTable();
  EXPECT_FALSE(HasLine(t, "wl0\t00000000\t0132A8C0")) << t;
  EXPECT_TRUE(HasLine(t, "wl0\t00000000\t0932A8C0")) << t;

  tarvoUtilAddHostRouteForWifi("10.1.1.1");
  tarvoUtilAddHostRouteForWifi("10.2.2.2");
  t = RouteTable();
  // Flags 0007 are up (1), gateway (2) and host (4) together.
  EXPECT_TRUE(HasLine(t, "wl0\t0101010A\t0932A8C0\t0007")) << t;
  EXPECT_TRUE(HasLine(t, "wl0\t0202020A\t0932A8C0\t0007")) << t;

  // Deleting one leaves the other.
  tarvoUtilDelHostRouteForWifi("10.1.1.1");
  t = RouteTable();
  EXPECT_FALSE(HasLine(t, "0101010A")) << t;
  EXPECT_TRUE(HasLine(t, "0202020A")) << t;
  // Starts here so that the capture holds just the repeated delete, which finds no route and says
  // so.
  testkit::LogCapture log;
  tarvoUtilDelHostRouteForWifi("10.1.1.1");
  auto texts = log.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "[tollan-net] tarvoNetDelHostRoute() no find route item"),
            texts.end());
}

TEST_F(RoutesTest, WithoutDefaultRouteNothingIsAddedAndTheLineComesOncePerAddress) {
  testkit::LogCapture log;
  tarvoUtilAddHostRouteForWifi("10.1.1.1");
  tarvoUtilAddHostRouteForWifi("10.2.2.2");
  EXPECT_FALSE(HasLine(RouteTable(), "0101010A"));
  int count = 0;
  for (const auto& l : log.Lines()) {
    if (l.text == "[tollan-util] tarvoUtilAddHostRouteForWifi() wrong, get default route wrong") {
      EXPECT_EQ(l.priority, 6);
      ++count;
    }
  }
  EXPECT_EQ(count, 2);
}

TEST_F(RoutesTest, RefusedRouteIsLoggedAndInterfaceAddressIsRead) {
  testkit::LogCapture log;
  RouteInfo r{inet_addr("10.3.3.3"), inet_addr("172.31.0.1"), 0xFFFFFFFFu, 0, 0};  // gateway not reachable
  tarvoNetAddRoute("wl0", &r, 0);
  ASSERT_FALSE(log.Texts().empty());
  // rfind with position 0 is a prefix test; the system's error text after it is left open.
  EXPECT_EQ(log.Texts().back().rfind("[tollan-net] tarvoNetAddRoute() ioctl wong, errstr=", 0), 0u);
  uint32_t addr = 0;
  ASSERT_EQ(tarvoNetGetIfAddr("wl0", &addr), 1);
  EXPECT_EQ(addr, inet_addr("192.168.50.2"));
  EXPECT_EQ(tarvoNetGetIfAddr("ppp1", &addr), 0);
}

TEST_F(RoutesTest, RoutesOfEveryMetricAreAddedAndDeletedAsTheTableShowsThem) {
  // Metric 9 differs from the loop's metrics, so this route must survive all the deletes and is
  // checked at the end.
  ASSERT_TRUE(Ip("route add default via 192.168.50.9 dev wl0 metric 9"));
  for (int metric : {1, 2, 5}) {
    const std::string m = std::to_string(metric);
    ASSERT_TRUE(Ip("route add 10.5.5.5 via 192.168.50.9 dev wl0 metric " + m));
    // The call names just the address, yet the route has to go whatever its metric is.
    tarvoUtilDelHostRouteForWifi("10.5.5.5");
    EXPECT_FALSE(HasLine(RouteTable(), "0505050A")) << m << RouteTable();

    ASSERT_TRUE(Ip("route add default via 192.168.50.1 dev wl0 metric " + m));
    RouteInfo r{};
    // The lookup fills r with the route of this metric, and the delete below is handed that same
    // record.
    ASSERT_EQ(tarvoNetGetDefaultRouteSpecific("wl0", &r, metric), 1);
    tarvoNetDelRoute("wl0", &r);
    EXPECT_FALSE(HasLine(RouteTable(), "wl0\t00000000\t0132A8C0")) << m << RouteTable();

    // The cast is needed because brace initialisation does not allow narrowing an int variable to
    // int16_t.
    RouteInfo host{inet_addr("10.6.6.6"), inet_addr("192.168.50.9"), 0xFFFFFFFFu, static_cast<int16_t>(metric), 0};
    tarvoNetAddRoute("wl0", &host, 0);
    // The closing tab ends the metric column, so metric 1 cannot match a longer number such as 10.
    EXPECT_TRUE(HasLine(RouteTable(), "wl0\t0606060A\t0932A8C0\t0007\t0\t0\t" + m + "\t")) << m << RouteTable();
    tarvoUtilDelHostRouteForWifi("10.6.6.6");
    EXPECT_FALSE(HasLine(RouteTable(), "0606060A")) << m << RouteTable();
  }
  EXPECT_TRUE(HasLine(RouteTable(), "wl0\t00000000\t0932A8C0")) << RouteTable();  // the others stay
}

TEST_F(RoutesTest, HostRoutesOfEveryMetricAreDeletedEvenWhereARequestCannotCarryIt) {
  ASSERT_TRUE(Ip("route add default via 192.168.50.9 dev wl0 metric 1"));
  // A request's metric is a short; the route file shows the kernel's
  // 32-bit metric as a signed number (4294967295 as -1).
  for (const char* metric : {"0", "32766", "32767", "32768", "40000", "65535", "65536", "70000", "2147483647",
                             "2147483648", "4294967295"}) {
    ASSERT_TRUE(Ip(std::string("route add 10.5.5.5 via 192.168.50.9 dev wl0 metric ") + metric)) << metric;
    ASSERT_TRUE(Ip(std::string("route add 10.7.7.7 via 192.168.50.9 dev wl0 metric ") + metric)) << metric;
    tarvoUtilDelHostRouteForWifi("10.5.5.5");
    EXPECT_FALSE(HasLine(RouteTable(), "0505050A")) << metric << "\n" << RouteTable();
    EXPECT_TRUE(HasLine(RouteTable(), "0707070A")) << metric << "\n" << RouteTable();  // the other stays
    tarvoUtilDelHostRouteForWifi("10.7.7.7");
    EXPECT_FALSE(HasLine(RouteTable(), "0707070A")) << metric << "\n" << RouteTable();
    while (Ip("route del 10.5.5.5 dev wl0")) {
    }
    while (Ip("route del 10.7.7.7 dev wl0")) {
    }
  }
  EXPECT_TRUE(HasLine(RouteTable(), "wl0\t00000000\t0932A8C0")) << RouteTable();
}

TEST_F(RoutesTest, TextThatIsNotAnAddressGetsNoRoute) {
  ASSERT_TRUE(Ip("route add default via 192.168.50.9 dev wl0 metric 1"));
  testkit::LogCapture log;
  // 0.0.0.0 is no host: its route could never be found to be deleted.
  const char* const texts[] = {"not-an-ip", "", "10.1.1", "10.1.1.1 ", "255.255.255.255x", "0.0.0.0"};
  for (const char* text : texts) {
    EXPECT_EQ(tarvoUtilAddHostRouteForWifi(text), 0) << text;
    tarvoUtilDelHostRouteForWifi(text);
  }
  EXPECT_FALSE(HasLine(RouteTable(), "FFFFFFFF\t0932A8C0")) << RouteTable();
  EXPECT_FALSE(HasLine(RouteTable(), "wl0\t00000000\t0932A8C0\t0007")) << RouteTable();
  auto lines = log.Texts();
  const long n = static_cast<long>(sizeof(texts) / sizeof(texts[0]));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[tollan-util] tarvoUtilAddHostRouteForWifi() wrong, not an IPv4 address"), n);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[tollan-util] tarvoUtilDelHostRouteForWifi() wrong, not an IPv4 address"), n);
}

}  // namespace
