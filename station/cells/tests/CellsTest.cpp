/*
 * Checks the cell table, the scanned-IMEI text and the message sink through their public
 * functions. The cell tests share one table, so the fixture resets it before each of them. The
 * IMEI test lets eight threads compete for one text, and the message test records what reaches an
 * installed sink.
 */
#include "PortCells.h"
#include "ScannedImei.h"
#include "StationMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace station;

namespace {

class CellsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAllCells(); }
};

TEST_F(CellsTest, FreshTableIsSixteenEmptyCells) {
  for (int i = 0; i < kPortCount; ++i) {
    EXPECT_EQ(PortCells()[i].port, -1);
    EXPECT_EQ(PortCells()[i].percent.load(), 0);
    EXPECT_EQ(PortCells()[i].bytesSent, 0u);
    EXPECT_EQ(PortCells()[i].state.load(), kCellEmpty);
  }
  // Checked when compiling: the atomic wrapper must add nothing to the 4-byte value.
  static_assert(sizeof(std::atomic<int32_t>) == 4, "state and percent are 32-bit fields");
}

TEST_F(CellsTest, FillRunResetFillAgain) {
  CellFill(2, 18);
  EXPECT_EQ(PortCells()[2].port, 18);
  EXPECT_EQ(CellState(2), kCellReady);
  EXPECT_TRUE(CellSetState(2, kCellDownload));
  PortCells()[2].bytesSent = 999;
  // 40 is set so that the 100 found after SUCCESS can only have come from CellSetState.
  PortCells()[2].percent = 40;
  EXPECT_TRUE(CellSetState(2, kCellSuccess));
  EXPECT_EQ(PortCells()[2].percent.load(), 100);
  CellReset(2);
  EXPECT_EQ(PortCells()[2].port, -1);
  EXPECT_EQ(PortCells()[2].percent.load(), 0);
  EXPECT_EQ(PortCells()[2].bytesSent, 0u);
  EXPECT_EQ(CellState(2), kCellEmpty);
  CellFill(2, 5);
  EXPECT_EQ(CellState(2), kCellReady);
}

TEST_F(CellsTest, IndexOutsideTheTableChangesNothing) {
  // -1 and 16 are the nearest indexes outside 0 to 15; 1000 lies far beyond.
  for (int bad : {-1, 16, 1000}) {
    CellFill(bad, 3);
    CellReset(bad);
    EXPECT_FALSE(CellSetState(bad, kCellDownload));
    // An index outside the table reads as EMPTY, so the state alone does not tell it from an empty
    // cell.
    EXPECT_EQ(CellState(bad), kCellEmpty);
  }
  for (int i = 0; i < kPortCount; ++i) EXPECT_EQ(PortCells()[i].port, -1);
}

// The worker's moves; anything else (a stale worker writing into a cell the
// window has reset, or a state that skips DOWNLOAD) is refused.
TEST_F(CellsTest, OnlyTheWorkersOwnMovesLand) {
  struct Case {
    int32_t from, to;
    bool lands;
  } cases[] = {
      {kCellReady, kCellDownload, true},   {kCellDownload, kCellSuccess, true}, {kCellDownload, kCellFail, true},
      {kCellSuccess, kCellFail, true},     {kCellEmpty, kCellFail, false},      {kCellEmpty, kCellDownload, false},
      {kCellEmpty, kCellSuccess, false},   {kCellReady, kCellSuccess, false},   {kCellFail, kCellSuccess, false},
      {kCellDownload, kCellReady, false},  {kCellDownload, kCellEmpty, false},  {kCellDownload, 9, false},
  };
  for (const Case& c : cases) {
    // Written directly, because CellSetState refuses the moves that would lead to some of these
    // starting states, such as DOWNLOAD to READY.
    PortCells()[0].state = c.from;
    // 7 is neither 0 nor 100, so the last check shows whether a move left the percentage alone or
    // changed it.
    PortCells()[0].percent = 7;
    EXPECT_EQ(CellSetState(0, c.to), c.lands) << c.from << "->" << c.to;
    EXPECT_EQ(CellState(0), c.lands ? c.to : c.from);
    EXPECT_EQ(PortCells()[0].percent.load(), c.lands && c.to == kCellSuccess ? 100 : 7);
  }
}

TEST(ScannedImei, TakeEmptiesAndOneTextServesOneTaker) {
  // 18 characters go in; the first 15 are kept, and with the NUL they fill out exactly.
  ScannedImeiSet("123456789012345678");
  char out[16];
  EXPECT_EQ(ScannedImeiGet(out, sizeof out), 15u);
  EXPECT_STREQ(out, "123456789012345");

  std::atomic<int> winners{0};
  std::vector<std::thread> takers;
  for (int i = 0; i < 8; ++i)
    takers.emplace_back([&] {
      char mine[16];
      // Only a full 15-character result counts, so a text split between takers or given to two of
      // them would make the total differ from 1.
      if (ScannedImeiTake(mine, sizeof mine) == 15) ++winners;
    });
  // The threads hold references to this test's locals and must have ended before winners is read.
  for (auto& t : takers) t.join();
  EXPECT_EQ(winners.load(), 1);
  EXPECT_EQ(ScannedImeiGet(out, sizeof out), 0u);

  ScannedImeiSet("86");
  ScannedImeiClear();
  EXPECT_EQ(ScannedImeiTake(out, sizeof out), 0u);
  EXPECT_STREQ(out, "");
}

class Recorder : public MessageSink {
 public:
  LRESULT Send(UINT m, WPARAM w, LPARAM l) override {
    log.push_back({'S', m, w, l});
    // The path without a sink returns 0, so 42 shows that the sink's own result reaches the
    // caller.
    return 42;
  }
  bool Post(UINT m, WPARAM w, LPARAM l) override {
    log.push_back({'P', m, w, l});
    return true;
  }
  struct Entry {
    char kind;
    UINT m;
    WPARAM w;
    LPARAM l;
  };
  std::vector<Entry> log;
};

TEST(StationMessages, GoThroughTheInstalledSinkAndAreDroppedWithout) {
  EXPECT_EQ(WM_SCAN_PORTS, WM_USER + 20u);
  EXPECT_EQ(WM_REPAINT_CELL, WM_USER + 21u);
  EXPECT_EQ(WM_PROGRESS, WM_USER + 22u);
  EXPECT_EQ(WM_CLEAR_IMEI, WM_USER + 23u);
  // This and the next call run before a sink is installed, so the test also needs every earlier
  // test to have left none behind.
  EXPECT_EQ(SendStationMessage(WM_PROGRESS, 1, 2), 0);
  EXPECT_FALSE(PostStationMessage(WM_REPAINT_CELL, 0, 1));
  Recorder r;
  SetMessageSink(&r);
  EXPECT_EQ(SendStationMessage(WM_PROGRESS, 3, 4096), 42);
  EXPECT_TRUE(PostStationMessage(WM_REPAINT_CELL, 0, 3));
  // r is a local, so the global pointer to it has to be removed before the test returns.
  SetMessageSink(nullptr);
  ASSERT_EQ(r.log.size(), 2u);
  EXPECT_EQ(r.log[0].kind, 'S');
  EXPECT_EQ(r.log[0].w, 3u);
  EXPECT_EQ(r.log[0].l, 4096);
  EXPECT_EQ(r.log[1].kind, 'P');
  EXPECT_EQ(r.log[1].m, WM_REPAINT_CELL);
}

}  // namespace
