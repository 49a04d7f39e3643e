// The system's tree under Wine, which has no USB hubs: the calls go through
// and find nothing, and a slot keeps the number 0.
#include "HubPorts.h"

#include <gtest/gtest.h>

namespace station {

TEST(SystemDeviceTree, FindsNoHubsAndLeavesSlotsAtZero) {
  ASSERT_NE(SystemDeviceTree(), nullptr);
  SetDeviceTree(nullptr);
  const int hubs = EnumGenericHubs();
  EXPECT_GE(hubs, 0);
  EXPECT_LE(hubs, kMaxHubs);
  int port = 0;
  HubSlotView slot{true, "\\\\?\\usb#vid_2b4c&pid_1e0a#none#{f72fe0d4-cbcb-407d-8814-9ed673d0dd6b}", 1, &port};
  AssignPortNumbers(&slot, 1);
  EXPECT_EQ(port, 0);
  EXPECT_EQ(GetHubPortCount("USB\\VID_05E3&PID_0608\\NONE"), 0);
  std::string path;
  ASSERT_EQ(MakeHubPath("USB\\VID_05E3&PID_0608\\5&1", &path), 0u);
  EXPECT_EQ(path, "\\\\?\\usb#vid_05e3&pid_0608#5&1#{f18a0e88-c30c-11d0-8815-00a0c906bed8}");
}

}  // namespace station
