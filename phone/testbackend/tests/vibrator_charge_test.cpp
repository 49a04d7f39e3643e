/*
 * Covers the vibration calls and the charge switch node. Vibration results must come back
 * unchanged, and the switch must receive "1" for the non-zero arguments tried and "0" for zero. A
 * node that cannot be opened or written must give -1.
 */
#include <gtest/gtest.h>
#include <standin/Vibrator.h>
#include <unistd.h>

#include "LedNodes.h"
#include "LogCapture.h"
#include "TestRoot.h"
#include "Varnoc.h"

using namespace led_nodes;

TEST(Vibrator, StartAndStopPassThePlatformResultsBack) {
  testkit::LogCapture log;
  standin::TakeVibratorCalls();
  standin::SetVibratorResults(-3, 5);
  EXPECT_EQ(ft_cit_vibration_start(), -3);
  EXPECT_EQ(ft_cit_vibration_stop(), 5);
  standin::SetVibratorResults(0, 0);
  EXPECT_EQ(ft_cit_vibration_start(), 0);
  auto calls = standin::TakeVibratorCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_TRUE(calls[0].on);
  // 268435455 ms is roughly 74 hours, so in practice the motor runs until stop is called.
  EXPECT_EQ(calls[0].timeoutMs, 268435455);
  EXPECT_FALSE(calls[1].on);
  std::vector<standin::LogLine> line = {{6, "", "##############33open ft_cit_vibration_start !\n "}};
  // Two starts and one stop give two lines, so stop logs nothing.
  EXPECT_EQ(log.Lines(), (std::vector<standin::LogLine>{line[0], line[0]}));
}

TEST(ChargeSwitch, WritesOneOrZero) {
  testkit::TestRoot root;
  root.MakeNode(kChargeSwitcher);
  EXPECT_EQ(ft_cit_disable_charge(7), 0);
  EXPECT_EQ(root.Take(kChargeSwitcher), "1");
  EXPECT_EQ(ft_cit_disable_charge(-1), 0);
  EXPECT_EQ(root.Take(kChargeSwitcher), "1");
  EXPECT_EQ(ft_cit_disable_charge(0), 0);
  EXPECT_EQ(root.Take(kChargeSwitcher), "0");
}

TEST(ChargeSwitch, MissingSwitchIsLoggedAndFails) {
  testkit::TestRoot root;
  testkit::LogCapture log;
  EXPECT_EQ(ft_cit_disable_charge(1), -1);
  std::vector<standin::LogLine> want = {{6, "", "Could not open '/sys/class/power_supply/battery/chg_switcher'"}};
  EXPECT_EQ(log.Lines(), want);
  // A failed open must not create the node as a side effect.
  EXPECT_FALSE(root.Exists(kChargeSwitcher));
}

// A switch that refuses the value is a failed step, not a success.
TEST(ChargeSwitch, RefusedWriteFails) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  testkit::TestRoot root;
  // /dev/full opens normally but fails writes with ENOSPC, so the -1 has to come from the write
  // and not the open.
  root.Symlink(kChargeSwitcher, "/dev/full");
  EXPECT_EQ(ft_cit_disable_charge(1), -1);
}
