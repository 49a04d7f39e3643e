/*
 * Tests cell progress, the scanner field and the port numbering hook without a window. The cells
 * and the IMEI text are process-wide state, so the cell fixture resets the table around its tests,
 * and the hook test swaps in a fake device tree and detaches it at the end.
 */
#include "PortNumberingHook.h"
#include "StationProgress.h"

#include "FakeDeviceTree.h"
#include "HubPorts.h"
#include "PortCells.h"
#include "ScannedImei.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace station {
namespace {

class CellProgress : public ::testing::Test {
 protected:
  // Cell 3 is taken through READY to DOWNLOAD, the order CellSetState accepts; the other cells
  // stay empty.
  void SetUp() override {
    ResetAllCells();
    CellFill(3, 17);
    CellSetState(3, kCellDownload);
  }
  void TearDown() override { ResetAllCells(); }
};

TEST_F(CellProgress, SmallPiecesRepaintOncePerWholePercent) {
  const uint64_t total = 100000000;  // 100 MB
  int repaints = 0;
  uint64_t sent = 0;
  std::vector<int32_t> seen;
  while (sent < total) {
    // The total is not a multiple of 4096: after 24414 full pieces 256 bytes remain, and the last
    // piece is cut to that so the sum ends exactly on the total.
    const uint64_t piece = total - sent < 4096 ? total - sent : 4096;
    sent += piece;
    if (AddCellProgress(3, piece, total)) {
      ++repaints;
      seen.push_back(PortCells()[3].percent.load());
    }
    if (sent < total / 100) {
      ASSERT_EQ(PortCells()[3].percent.load(), 0) << sent;
      ASSERT_EQ(repaints, 0);
    }
  }
  // One piece is about 0.004 percent, so no whole percent is skipped and each of 1 to 100 is
  // reported once.
  EXPECT_EQ(repaints, 100);
  EXPECT_EQ(seen.front(), 1);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_EQ(PortCells()[3].bytesSent, total);
}

TEST_F(CellProgress, SixtyFourBitCountsAndTotals) {
  const uint64_t total = 6ull << 30;  // 6 GiB: neither fits 32 bits
  EXPECT_TRUE(AddCellProgress(3, 5ull << 30, total));
  // 5 GiB of 6 GiB is 83.33 percent, and the division drops the fraction.
  EXPECT_EQ(PortCells()[3].percent.load(), 83);
  EXPECT_EQ(ProgressPercent(UINT64_C(0xFFFFFFFFFFF), UINT64_C(0xFFFFFFFFFFF)), 100);
  EXPECT_EQ(ProgressPercent(10, 0), 0);
}

TEST_F(CellProgress, EmptyCellsAndBadIndicesTakeNothing) {
  EXPECT_FALSE(AddCellProgress(5, 4096, 8192));  // empty: a gone phone's late progress
  EXPECT_EQ(PortCells()[5].bytesSent, 0u);
  EXPECT_EQ(PortCells()[5].percent.load(), 0);
  EXPECT_FALSE(AddCellProgress(-1, 4096, 8192));
  EXPECT_FALSE(AddCellProgress(16, 4096, 8192));
  // No growth, no repaint.
  EXPECT_TRUE(AddCellProgress(3, 4096, 8192));
  // 4097 * 100 / 8192 is still 50, the value the previous call stored.
  EXPECT_FALSE(AddCellProgress(3, 1, 8192));
}

TEST(ScannerField, CompleteAtFifteenRepaintOnlyWhenCompleteOrEmpty) {
  struct Case {
    const char* text;
    bool complete;
    bool repaint;
  } cases[] = {
      {"861234567890123", true, true},
      {"86123456789012", false, false},  // one digit deleted: no repaint yet
      {"8", false, false},
      {"", false, true},  // emptied: the header loses the IMEI at once
  };
  for (const Case& c : cases) {
    // Starting from the opposite of the expected value makes the case fail if the function leaves
    // the flag unwritten.
    bool repaint = !c.repaint;
    EXPECT_EQ(ImeiFieldChanged(c.text, std::string(c.text).size(), &repaint), c.complete) << c.text;
    EXPECT_EQ(repaint, c.repaint) << c.text;
    // Room for the 15 digits and the terminator; a shorter buffer would cut the full IMEI.
    char now[16] = {};
    ScannedImeiGet(now, sizeof now);
    EXPECT_STREQ(now, c.text);
  }
}

TEST(PortNumberingHook, NumbersTheScanSlotsThroughTheHubTable) {
  test::FakeDeviceTree tree;
  SetDeviceTree(&tree);
  const DWORD root = tree.AddHub("USB\\ROOT_HUB30\\4&2A1B3C&0&0", "USB Root Hub (USB 3.0)", 8);
  // This hub hangs below the root hub, so the two phones sit at different depths of the tree.
  const DWORD hub = tree.AddHub("USB\\VID_05E3&PID_0608\\5&AAAA&0&1", "Generic USB Hub", 4, root);
  const std::string a = "USB\\VID_18D1&PID_D00D\\SIMA", b = "USB\\VID_18D1&PID_D00D\\SIMB";
  tree.AddPhone(a, hub, 2, "{36fc9e60-c465-11cf-8056-444553540000}\\A");
  tree.AddPhone(b, root, 3, "{36fc9e60-c465-11cf-8056-444553540000}\\B");
  ASSERT_EQ(EnumGenericHubs(), 1);

  std::string nameA = test::FakeDeviceTree::InterfaceName(a), nameB = test::FakeDeviceTree::InterfaceName(b);
  int dummy = 0;
  PortSlot slots[kSlotCount] = {};
  // A non-null interface handle together with a name makes a slot count as in use; slot 5 has
  // neither.
  slots[0] = PortSlot{&dummy, &dummy, &dummy, nameA.data(), 0};
  slots[2] = PortSlot{&dummy, &dummy, &dummy, nameB.data(), 0};
  slots[5] = PortSlot{nullptr, nullptr, nullptr, nullptr, 0};  // free: untouched
  AssignSlotPortNumbers(slots, kSlotCount);
  // Port 2 of the generic hub is numbered 18, while port 3 of the root hub stays 3, so the two
  // ranges do not collide here.
  EXPECT_EQ(slots[0].portNumber, 18);
  EXPECT_EQ(slots[2].portNumber, 3);
  EXPECT_EQ(slots[5].portNumber, 0);
  // The fake is a local object, so it is detached before the test returns and its address goes
  // stale.
  SetDeviceTree(nullptr);
  EnumGenericHubs();
}

}  // namespace
}  // namespace station
