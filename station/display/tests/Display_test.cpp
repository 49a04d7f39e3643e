/*
 * Checks the display's geometry and wording by value, with no window or screen needed. The layout
 * is compared with literal numbers for one screen size that divides evenly and one that leaves
 * pixels over. The wording tests run through tables of cases and name the failing row with
 * SCOPED_TRACE. The helpers for DisplayRect sit in its own namespace, because gtest finds them by
 * argument-dependent lookup.
 */
#include "CellLook.h"
#include "StationLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace station {

inline bool operator==(const DisplayRect& a, const DisplayRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Lets a failed comparison show the four edges; without it gtest would print the raw bytes of the
// struct.
inline void PrintTo(const DisplayRect& r, std::ostream* os) {
  *os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace {

TEST(StationLayout, FullHdScreen) {
  const StationLayout l = ComputeStationLayout(1920, 1080);
  EXPECT_EQ(l.header, (DisplayRect{0, 0, 1920, 108}));
  // Each row is (1080 - 108) / 4 = 243 high, so the last one starts at 108 + 3 x 243 = 837.
  const int rowTops[] = {108, 351, 594, 837};
  for (int i = 0; i < kCellCount; ++i) {
    SCOPED_TRACE(i);
    const int c = i % 4, r = i / 4;
    EXPECT_EQ(l.cells[i], (DisplayRect{c * 480, rowTops[r], c * 480 + 480, rowTops[r] + 243}));
  }
  EXPECT_EQ(l.cells[15].right, 1920);
  EXPECT_EQ(l.cells[15].bottom, 1080);
  // A fifth of 108 is 21.6, cut to 21; for the cell below, a fifth of 243 is 48.6, cut to 48.
  EXPECT_EQ(TextRect(l.header).top, 21);
  EXPECT_EQ(TextRect(l.cells[5]).top, 351 + 48);
  const StationFontSize f = ComputeStationFont(1080);
  // 1080 x 6 / 100 is 64.8 and 1080 x 4 / 100 is 43.2; both lose their fraction.
  EXPECT_EQ(f.height, 64);
  EXPECT_EQ(f.width, 43);
}

TEST(StationLayout, SmallScreenLeavesTwoPixelsAtTheRight) {
  // 1366 / 4 is cut to 341, so the columns end at 1364. The header is 76 high (76.8 cut), and the
  // remaining 692 divide into four rows of exactly 173, so nothing is left at the bottom.
  const StationLayout l = ComputeStationLayout(1366, 768);
  EXPECT_EQ(l.header, (DisplayRect{0, 0, 1366, 76}));
  EXPECT_EQ(l.cells[0], (DisplayRect{0, 76, 341, 249}));
  EXPECT_EQ(l.cells[3], (DisplayRect{1023, 76, 1364, 249}));
  EXPECT_EQ(l.cells[12], (DisplayRect{0, 595, 341, 768}));
  EXPECT_EQ(l.cells[15], (DisplayRect{1023, 595, 1364, 768}));
  // Neighbours touch: no gap between cells, none over the header.
  for (int i = 0; i < kCellCount; ++i) {
    // Column 3 has no neighbour to its right, and the last four cells have none below.
    if (i % 4 != 3) {
      EXPECT_EQ(l.cells[i].right, l.cells[i + 1].left);
    }
    if (i < 12) {
      EXPECT_EQ(l.cells[i].bottom, l.cells[i + 4].top);
    }
  }
  EXPECT_EQ(TextRect(l.cells[0]).top, 76 + 34);
  const StationFontSize f = ComputeStationFont(768);
  // 768 x 6 / 100 = 46.08 and 768 x 4 / 100 = 30.72, both rounded down.
  EXPECT_EQ(f.height, 46);
  EXPECT_EQ(f.width, 30);
}

TEST(CellLook, StateGivesTextAndColour) {
  struct Case {
    int state, port, percent;
    const char* text;
    uint32_t colour;
  };
  // The rows include the values just outside the five states (-1 and 5), which must look like an
  // empty cell even with a port given, and port 0, which is printed like any other. The
  // percentages 100 and 57 must not appear in the SUCCESS and FAIL texts.
  const Case cases[] = {
      {0, -1, 0, "No\nPhone", kColourWhite},
      {1, 17, 0, "USB17\nREADY", kColourGreen},
      {2, 17, 42, "USB17\nDOWNLOAD\n42%", kColourYellow},
      {2, 0, 0, "USB0\nDOWNLOAD\n0%", kColourYellow},
      {3, 3, 100, "USB3\nSUCCESS", kColourGreen},
      {4, 21, 57, "USB21\nFAIL", kColourRed},
      {5, 1, 0, "No\nPhone", kColourWhite},
      {-1, 1, 0, "No\nPhone", kColourWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const CellLook look = DescribeCell(c.state, c.port, c.percent);
    EXPECT_STREQ(look.text, c.text);
    EXPECT_EQ(look.colour, c.colour);
  }
  EXPECT_EQ(kColourYellow, 0x0000FFFFu);  // Windows order: red in the low byte
  // Green takes bits 8 to 15: 128 << 8 is 0x8000.
  EXPECT_EQ(kColourFrameBottomRight, 0x00008000u);
}

TEST(CellLook, HeaderVariants) {
  struct Case {
    const char* project;
    bool mesOn, isScan, complete;
    const char* imei;
    const char* text;
    bool left;
  };
  // The fourth row passes 11 digits with complete false and expects none of them, so the flag
  // alone decides whether digits are shown. The scanner rows also show that the project name gives
  // way to the label.
  const Case cases[] = {
      {"Project", false, false, false, "", "Project,OffLine", false},
      {"K7 line 2", true, false, false, "", "K7 line 2,OnLine", false},
      {"K7", true, true, false, "", "[OnLine]IMEI:", true},
      {"K7", true, true, false, "35693803564", "[OnLine]IMEI:", true},
      {"K7", true, true, true, "356938035643809", "[OnLine]IMEI:356938035643809", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const HeaderLook look = DescribeHeader(c.project, c.mesOn, c.isScan, c.complete, c.imei);
    EXPECT_STREQ(look.text, c.text);
    EXPECT_EQ(look.leftAligned, c.left);
    // The colour is the same in every variant; only text and alignment change.
    EXPECT_EQ(look.colour, kColourYellow);
  }
}

}  // namespace
}  // namespace station
