#include "DeviceList.h"

#include "DeviceListFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace station;

namespace {

// The text in a heap buffer of exactly its length, so ASan sees any read
// beyond it.
int ParseExact(const std::string& text) {
  auto buf = std::make_unique<unsigned char[]>(text.size() ? text.size() : 1);
  std::memcpy(buf.get(), text.data(), text.size());
  return ParseDeviceList(buf.get(), static_cast<uint32_t>(text.size()));
}

TEST(ParseDeviceList, ShippedTextGivesItsIds) {
  ASSERT_EQ(sizeof kShippedDeviceList, 55u);
  EXPECT_EQ(ParseDeviceList(kShippedDeviceList, sizeof kShippedDeviceList), 1);
  EXPECT_EQ(DeviceListVid(), 0x2b4c);
  EXPECT_EQ(DeviceListPid(), 0x1e0a);
}

TEST(ParseDeviceList, NullOrEmptyIsZero) {
  EXPECT_EQ(ParseDeviceList(nullptr, 10), 0);
  EXPECT_EQ(ParseDeviceList(kShippedDeviceList, 0), 0);
}

struct IdCase {
  const char* text;
  uint16_t vid;
  uint16_t pid;
};

TEST(ParseDeviceList, MalformedTextsStayInsideAndReturnOne) {
  const IdCase cases[] = {
      {"USB\\Vid_2b4c&Pid_1e0a", 0x2b4c, 0x1e0a},
      {"no ids here", 0, 0},
      {"Pid_0001 only", 0, 0x0001},
      {"Vid_12", 0, 0},            // too short, at the very end
      {"Pid_abcdVid_123", 0, 0xabcd},
      {"Vid_", 0, 0},
      {"vid_1234&pid_5678", 0, 0},  // tags are case-sensitive
      // Upper-case letters take code - 87, as the station always read them.
      {"Vid_00A0&Pid_000F", static_cast<uint16_t>(('A' - 87) * 16), static_cast<uint16_t>('F' - 87)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseExact(c.text), 1) << c.text;
    EXPECT_EQ(DeviceListVid(), c.vid) << c.text;
    EXPECT_EQ(DeviceListPid(), c.pid) << c.text;
  }
  // A text cut right after the tag: the rest of the buffer is not read.
  const std::string cut(reinterpret_cast<const char*>(kShippedDeviceList), sizeof kShippedDeviceList - 11);
  EXPECT_EQ(ParseExact(cut), 1);
  EXPECT_EQ(DeviceListVid(), 0x2b4c);
  EXPECT_EQ(DeviceListPid(), 0);
}

}  // namespace
