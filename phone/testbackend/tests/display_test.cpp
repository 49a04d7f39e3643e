// Display patterns on a framebuffer stood in for by a regular file in the
// test root; the framebuffer and console requests are answered by the
// ioctl seam, which records them in order.
#include <gtest/gtest.h>
#include <linux/fb.h>
#include <linux/kd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "Capture.h"
#include "SeamTrace.h"
#include "TestRoot.h"
#include "Varnoc.h"

namespace {

// Expected colours are written out here in 5-6-5 form and not taken from the library's own colour
// objects, because some tests change those objects: red fills the top five bits, green the middle
// six, blue the low five.
constexpr uint16_t kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F, kWhite = 0xFFFF, kBlack = 0;

// By default 8 of the 10 pixels in a row are visible, so columns 8 and 9 are padding. A page takes
// 10 * 12 * 2 = 240 bytes, and smemLen is exactly three of them, 720.
struct Screen {
  unsigned xres = 8, yres = 12, lineLength = 20;  // stride 10 pixels
  unsigned smemLen = 3 * 10 * 12 * 2;
};

class Display : public testing::Test {
 protected:
  testkit::TestRoot root;
  testkit::SeamTrace trace;
  Screen screen;
  // A copy of the most recent format request that was granted, taken after keptDepth has had its
  // say.
  fb_var_screeninfo lastPut{};
  unsigned keptDepth = 0;  // a depth the driver keeps whatever is asked (0: none)
  std::vector<long> consoleModes;
  // A non-zero result makes the request fail with EINVAL. The trace still lists it.
  std::function<int(unsigned long)> failRequest = [](unsigned long) { return 0; };

  // Also called again in the middle of a test to restore the nodes. The handler reads the
  // fixture's members at the time of each request, so a test may change them after this has run,
  // as long as the screen has not been opened yet.
  void SetUp() override {
    root.MakeNode("/dev/tty0");
    trace.OnIoctl([this](int, unsigned long request, void* arg) {
      // The refusal comes before the switch, so a refused request leaves no mark in consoleModes
      // or lastPut.
      if (failRequest(request) != 0) {
        errno = EINVAL;
        return -1;
      }
      switch (request) {
        case FBIOGET_VSCREENINFO: {
          auto* vi = static_cast<fb_var_screeninfo*>(arg);
          memset(vi, 0, sizeof *vi);
          vi->xres = vi->xres_virtual = screen.xres;
          vi->yres = vi->yres_virtual = screen.yres;
          // The screen reports 32 bits to begin with, so a depth of 16 in lastPut can only come
          // from the code under test.
          vi->bits_per_pixel = 32;
          return 0;
        }
        case FBIOPUT_VSCREENINFO: {
          auto* vi = static_cast<fb_var_screeninfo*>(arg);
          // The kept depth is written back into the caller's structure, which is how a driver
          // tells that it settled on something else. The caller finds it only by looking at the
          // structure after a successful call.
          if (keptDepth != 0) vi->bits_per_pixel = keptDepth;
          lastPut = *vi;
          return 0;
        }
        case FBIOGET_FSCREENINFO: {
          auto* f = static_cast<fb_fix_screeninfo*>(arg);
          memset(f, 0, sizeof *f);
          f->line_length = screen.lineLength;
          f->smem_len = screen.smemLen;
          return 0;
        }
        // This request carries the mode itself in the argument, not a pointer to it, hence the
        // cast.
        case KDSETMODE: consoleModes.push_back(reinterpret_cast<long>(arg)); return 0;
        default: return 0;
      }
    });
    MakeFramebuffer();
  }
  // Back to closed, whatever the test left open.
  void TearDown() override { gr_exit(); }
  // The file is sized from screen as it stands now, so a test that changes screen has to call this
  // again before the screen is opened.
  void MakeFramebuffer(char fill = '\0') { root.MakeNode("/dev/graphics/fb0", std::string(screen.smemLen, fill)); }

  // The file is read afresh on each call, so the result is what has reached it so far. With the
  // default screen Pixel(1, 0, 0) lies 1 * 10 * 12 = 120 pixels in, at byte 240.
  uint16_t Pixel(int page, int x, int y) {
    std::string fb = root.Read("/dev/graphics/fb0");
    size_t stride = screen.lineLength / 2;
    size_t at = (page * stride * screen.yres + y * stride + x) * 2;
    uint16_t v;
    memcpy(&v, fb.data() + at, 2);
    return v;
  }
  // Every pixel of the visible area on all three pages.
  void ExpectPages(const std::function<uint16_t(int, int)>& want, const char* what, int w = 8, int h = 12) {
    std::string fb = root.Read("/dev/graphics/fb0");
    // The size is checked first because the copies below index into the string unchecked. A failed
    // assertion leaves only this helper, and the calling test goes on, so clean-up after the call
    // still runs.
    ASSERT_EQ(fb.size(), screen.smemLen);
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          uint16_t v;
          // The 120 and the 10 are the default screen's page and row in pixels, so this helper
          // suits only that geometry. The last pixel looked at, page 2, x 7, y 11, is number 357
          // at byte 714 of 720. Padding columns are not compared.
          memcpy(&v, fb.data() + (p * 120 + y * 10 + x) * 2, 2);
          ASSERT_EQ(v, want(x, y)) << what << " page " << p << " x " << x << " y " << y;
        }
  }
};

// Must give the very text the trace records for a request, since the tests compare lists of
// strings.
std::string Hex(unsigned long v) {
  char b[32];
  snprintf(b, sizeof b, "ioctl: 0x%lx", v);
  return b;
}

// The step, the type number it has to return and also print, and the colour wanted at each visible
// x and y.
struct PatternCase {
  const char* name;
  int (*step)();
  int type;
  std::function<uint16_t(int, int)> colour;
};

}  // namespace

TEST_F(Display, EveryStepDrawsItsPatternOnAllPages) {
  // The cases share one open screen, so each pattern has to paint over the one before. Bands come
  // from whole-number division: 8 columns in five bands give 1 each, and white takes the rest,
  // columns 4 to 7; 12 rows give 2 each, with white on rows 8 to 11. Type 13, the grey steps, has
  // tests of its own because its rows do not scale.
  const PatternCase cases[] = {
      {"black", ft_cit_disp_black, 3, [](int, int) { return kBlack; }},
      {"white", ft_cit_disp_white, 4, [](int, int) { return kWhite; }},
      {"red", ft_cit_disp_red, 5, [](int, int) { return kRed; }},
      {"green", ft_cit_disp_green, 6, [](int, int) { return kGreen; }},
      {"blue", ft_cit_disp_blue, 7, [](int, int) { return kBlue; }},
      {"zebra_h", ft_cit_disp_zebra_h, 8,
       [](int x, int) { return std::vector<uint16_t>{kRed, kGreen, kBlue, kBlack, kWhite}[std::min(x, 4)]; }},
      {"zebra_v", ft_cit_disp_zebra_v, 9,
       [](int, int y) { return std::vector<uint16_t>{kRed, kGreen, kBlue, kBlack, kWhite}[std::min(y / 2, 4)]; }},
      {"black_margin", ft_cit_disp_black_margin, 10,
       [](int x, int y) { return (x == 0 || x == 7 || y == 0 || y == 11) ? kBlack : kWhite; }},
      {"white_margin", ft_cit_disp_white_margin, 11,
       [](int x, int y) { return (x == 0 || x == 7 || y == 0 || y == 11) ? kWhite : kBlack; }},
      {"flicker", ft_cit_disp_flicker, 12, [](int, int y) { return y % 6 < 3 ? kWhite : kBlack; }},
      {"rgb_row", ft_cit_disp_rgb_row, 14, [](int, int y) { return y < 4 ? kRed : y < 8 ? kGreen : kBlue; }},
      {"white_black", ft_cit_disp_white_black, 15, [](int x, int) { return x < 4 ? kWhite : kBlack; }},
      {"grid", [] { return fb_test(2, 0, 0); }, 2,
       [](int x, int y) { return y < 6 ? (x < 4 ? kRed : kGreen) : (x < 4 ? kBlue : kWhite); }},
  };
  for (const auto& c : cases) {
    std::string out = StdoutOf([&] { EXPECT_EQ(c.step(), c.type) << c.name; });
    ExpectPages(c.colour, c.name);
    char tail[64];
    // The type is printed in hexadecimal, so black_margin, type 10, ends with "fb_test exit a".
    snprintf(tail, sizeof tail, "fb_test exit %x\n", c.type);
    EXPECT_NE(out.find(tail), std::string::npos) << c.name << out;
  }
  // The visible size is reported, not the row pitch of 10.
  EXPECT_EQ(gr_fb_width(), 8);
  EXPECT_EQ(gr_fb_height(), 12);
}

TEST_F(Display, SetUpShowAndEndIssueTheRequestsInOrder) {
  EXPECT_EQ(ft_cit_disp_red(), 5);
  // The first six requests set the screen up, the last four draw and show the pattern. The order
  // is part of what is tested, so a new or moved request in either half shows up here.
  std::vector<std::string> want = {
      Hex(KDSETMODE),           Hex(FBIOGET_VSCREENINFO), Hex(FBIOPUT_VSCREENINFO), Hex(FBIOGET_FSCREENINFO),
      Hex(FBIOPUT_VSCREENINFO), Hex(0x4689),              Hex(0x4690),              Hex(FBIOPUT_VSCREENINFO),
      Hex(FBIOPAN_DISPLAY),     Hex(0x4689)};
  EXPECT_EQ(trace.Events(), want);
  // The format was put three times, and this looks at the last one, made while showing. The
  // virtual height of 36 is three pages of 12 rows.
  EXPECT_EQ(lastPut.bits_per_pixel, 16u);
  EXPECT_EQ(lastPut.red.offset, 11u);
  EXPECT_EQ(lastPut.red.length, 5u);
  EXPECT_EQ(lastPut.green.offset, 5u);
  EXPECT_EQ(lastPut.green.length, 6u);
  EXPECT_EQ(lastPut.blue.offset, 0u);
  EXPECT_EQ(lastPut.blue.length, 5u);
  EXPECT_EQ(lastPut.yres_virtual, 36u);
  EXPECT_EQ(lastPut.yoffset, 0u);
  trace.Clear();
  EXPECT_EQ(ft_cit_disp_off(), 1);
  want = {Hex(0x4690), Hex(0x4691), Hex(0x4693), Hex(KDSETMODE)};
  EXPECT_EQ(trace.Events(), want);
  // Clearing the trace does not touch consoleModes, so it still holds the mode set by the first
  // call as well as the one set on closing.
  EXPECT_EQ(consoleModes, (std::vector<long>{KD_GRAPHICS, KD_TEXT}));
  // Off on a closed screen sets it up first and ends it again.
  trace.Clear();
  // Ten requests are the six of the set-up followed by the four of the closing listed above.
  EXPECT_EQ(ft_cit_disp_off(), 1);
  EXPECT_EQ(trace.Events().size(), 10u);
}

TEST_F(Display, SecondOnOnlySaysItIsSetUp) {
  EXPECT_EQ(ft_cit_disp_on(), 0);
  ExpectPages([](int, int) { return kBlack; }, "on");
  std::string out = StdoutOf([] { EXPECT_EQ(ft_cit_disp_on(), 0); });
  // The text is matched letter for letter as it is printed. Only the second call is captured, and
  // that one call has to print the line twice, hence the second search from just past the first
  // hit.
  size_t first = out.find("gr_init gr_init aready \n");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_NE(out.find("gr_init gr_init aready \n", first + 1), std::string::npos) << out;
}

TEST_F(Display, AreaSmallerThanTheScreenLeavesTheRestAsItWas) {
  ft_cit_disp_white();
  // A 4 by 3 area splits at column 4 / 2 = 2 and row 3 / 2 = 1, so the upper cells are one row
  // high and the lower ones two.
  EXPECT_EQ(fb_test(2, 4, 3), 2);
  ExpectPages(
      [](int x, int y) {
        if (x >= 4 || y >= 3) return kWhite;
        return y < 1 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kWhite);
      },
      "small grid");
}

// A larger area is cut to the page: the padding columns of the rows are
// drawn, the next page is not.
TEST_F(Display, AreaLargerThanThePageIsCut) {
  ft_cit_disp_on();
  EXPECT_EQ(fb_test(5, 1000, 1000), 5);
  std::string fb = root.Read("/dev/graphics/fb0");
  ASSERT_EQ(fb.size(), screen.smemLen);
  // Here i runs over all 120 pixels of a page, padding included: i = 119 is column 9 of row 11.
  for (int p = 0; p < 3; ++p)
    for (int i = 0; i < 120; ++i) EXPECT_EQ(Pixel(p, i % 10, i / 10), kRed) << p << " " << i;
}

TEST_F(Display, TypesOutsideTheTableEndGraphicsMode) {
  for (int type : {16, -1, 0x7fffffff}) {
    // The round before has closed the screen, so it is opened again, and the trace is cleared
    // after that to leave out the set-up.
    ft_cit_disp_on();
    trace.Clear();
    EXPECT_EQ(fb_test(type, -1, -1), type);
    // The first request is made by fb_test on entry, the other four are the closing.
    std::vector<std::string> want = {Hex(0x4690), Hex(0x4690), Hex(0x4691), Hex(0x4693), Hex(KDSETMODE)};
    EXPECT_EQ(trace.Events(), want) << type;
  }
}

TEST_F(Display, ChangedColourObjectIsUsedAtTheNextCall) {
  const uint16_t saved = red;
  red = 0x1234;
  ft_cit_disp_red();
  ExpectPages([](int, int) { return uint16_t{0x1234}; }, "changed red");
  fb_test(2, 0, 0);
  // The grid takes its upper left cell from the same object. Page 1 is looked at to see that the
  // change reaches more than the first page.
  EXPECT_EQ(Pixel(1, 0, 0), 0x1234);
  red = saved;
}

TEST_F(Display, GreyStepsHaveFixedRows) {
  screen = {4, 860, 8, 3 * 4 * 860 * 2};
  // The geometry has changed since SetUp made the file, so the file is made again at the new size,
  // before the first drawing call opens it.
  MakeFramebuffer();
  const uint16_t saved = white;
  // The last grey is 0xFFFF, the same as ordinary white. Another value here lets the two be told
  // apart at rows 805 and 806.
  white = 0x07FF;
  EXPECT_EQ(fb_test(13, -1, 5), 13);  // the height is ignored
  white = saved;
  for (int p = 0; p < 3; ++p) {
    std::string fb = root.Read("/dev/graphics/fb0");
    auto at = [&](int y) {
      uint16_t v;
      memcpy(&v, fb.data() + (p * 4 * 860 + y * 4 + 3) * 2, 2);
      return v;
    };
    // The rows checked fit steps of three rows after 43 black ones: grey n starts at 43 + 3 * (n -
    // 1) with the value n * 0x0101. Grey 2 starts at 46, and grey 255 at 805 with 0xFFFF. From 806
    // the white object is used, for 48 rows.
    EXPECT_EQ(at(42), kBlack);
    EXPECT_EQ(at(43), 0x0101);
    EXPECT_EQ(at(45), 0x0101);
    EXPECT_EQ(at(46), 0x0202);
    EXPECT_EQ(at(805), 0xFFFF);
    EXPECT_EQ(at(806), 0x07FF);
    EXPECT_EQ(at(853), 0x07FF);
    EXPECT_EQ(at(854), kBlack);  // below the pattern: as set up
  }
}

// On a screen shorter than the grey steps they stop at the page's end.
TEST_F(Display, GreyStepsStayInsideAShortPage) {
  // White first, so that black afterwards shows the rows were drawn. All 12 rows fall within the
  // 43 black ones at the top.
  ft_cit_disp_white();
  EXPECT_EQ(ft_cit_disp_grayscale(), 13);
  ExpectPages([](int, int) { return kBlack; }, "grey rows 0-11");
}

TEST_F(Display, BandsOfSmallAreas) {
  ft_cit_disp_on();  // sets the row pitch to 10
  uint16_t area[10 * 7];
  // One sample per row, taken from column 0.
  auto rows = [&](int h) {
    std::vector<uint16_t> out;
    for (int y = 0; y < h; ++y) out.push_back(area[y * 10]);
    return out;
  };
  // Seven rows in five bands give one row each, and the two left over are white. With four rows,
  // below, the band height is 4 / 5 = 0 and only white remains.
  draw_zebra_v(3, 7, area);
  EXPECT_EQ(rows(7), (std::vector<uint16_t>{kRed, kGreen, kBlue, kBlack, kWhite, kWhite, kWhite}));
  draw_zebra_v(3, 4, area);
  EXPECT_EQ(rows(4), (std::vector<uint16_t>(4, kWhite)));
  // Fewer than five columns come out red, unlike the rows above, which came out white.
  draw_zebra_h(4, 2, area);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(area[10 + x], kRed);
  draw_white_margin(1, 1, area);
  EXPECT_EQ(area[0], kWhite);
  // White and black alternate every three rows, so row 6 starts white again.
  draw_flicker(1, 7, area);
  EXPECT_EQ(rows(7), (std::vector<uint16_t>{kWhite, kWhite, kWhite, kBlack, kBlack, kBlack, kWhite}));
}

TEST_F(Display, SetUpFailuresLeaveTheScreenClosed) {
  struct Failure {
    const char* what;
    std::function<void()> arrange;
    const char* stderrText;
  };
  const Failure cases[] = {
      {"no device", [&] { std::remove(root.At("/dev/graphics/fb0").c_str()); }, "cannot open /dev/fb0"},
      {"no screen info", [&] { failRequest = [](unsigned long r) { return r == FBIOGET_VSCREENINFO; }; },
       "failed to get fb0 info: Invalid argument\n"},
      {"format refused", [&] { failRequest = [](unsigned long r) { return r == FBIOPUT_VSCREENINFO; }; },
       "failed to put fb0 info: Invalid argument\n"},
      {"no fixed info", [&] { failRequest = [](unsigned long r) { return r == FBIOGET_FSCREENINFO; }; },
       "failed to get fb0 info: Invalid argument\n"},
      {"memory for two pages", [&] { screen.smemLen = 2 * 240; MakeFramebuffer(); },
       "framebuffer memory cannot hold three pages\n"},
      // A page of 6148914691236521184 bytes: three of them wrap to 11936,
      // which the memory would hold.
      {"pages whose size wraps", [&] { screen = {8, 4294760058u, 1431724848u, 12288}; MakeFramebuffer(); },
       "framebuffer memory cannot hold three pages\n"},
      // 100 visible pixels on lines of 64, in memory of exactly three pages.
      {"screen wider than a line", [&] { screen = {100, 32, 128, 3 * 64 * 32 * 2}; MakeFramebuffer(); },
       "framebuffer lines are narrower than the screen\n"},
      {"16-bit pixels not taken", [&] { keptDepth = 32; screen.smemLen = 3 * 10 * 12 * 4; MakeFramebuffer(); },
       "framebuffer does not take 16-bit pixels\n"},
  };
  for (const auto& c : cases) {
    failRequest = [](unsigned long) { return 0; };
    keptDepth = 0;
    screen = {};
    SetUp();
    c.arrange();
    consoleModes.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(gr_init(), -1) << c.what;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.stderrText), std::string::npos) << c.what << ": " << err;
    EXPECT_EQ(consoleModes, (std::vector<long>{KD_GRAPHICS, KD_TEXT})) << c.what;
    // Nothing is drawn; the type comes back.
    trace.Clear();
    EXPECT_EQ(fb_test(5, -1, -1), 5) << c.what;
    for (const auto& e : trace.Events()) EXPECT_NE(e, Hex(0x4690)) << c.what;
    std::string fb = root.Read("/dev/graphics/fb0");
    EXPECT_EQ(fb, std::string(fb.size(), '\0')) << c.what;
  }
  failRequest = [](unsigned long) { return 0; };
}

TEST_F(Display, ConsoleThatRefusesGraphicsModeFailsTheSetUp) {
  failRequest = [](unsigned long r) { return r == KDSETMODE; };
  EXPECT_EQ(gr_init(), -1);
  // Nothing follows the refused request: the framebuffer is not even asked for its size.
  EXPECT_EQ(trace.Events(), std::vector<std::string>{Hex(KDSETMODE)});
  failRequest = [](unsigned long) { return 0; };
  std::remove(root.At("/dev/tty0").c_str());  // no console: go on without one
  EXPECT_EQ(gr_init(), 0);
  EXPECT_TRUE(consoleModes.empty());
}

TEST(Rgb565, ConvertsToBytesRedGreenBlueAlpha) {
  // The result has red in its lowest byte and alpha, which is full, in the highest. A full
  // five-bit 31 must become 255, where a plain shift would give 248. In 0x0841 red is 1, green 2
  // and blue 1, and each becomes 8.
  const std::pair<uint16_t, uint32_t> cases[] = {
      {0xF800, 0xFF0000FF}, {0x07E0, 0xFF00FF00}, {0x001F, 0xFFFF0000},
      {0xFFFF, 0xFFFFFFFF}, {0x0000, 0xFF000000}, {0x0841, 0xFF080808}};
  for (auto [in, out] : cases) EXPECT_EQ(rgb565torgba8888(in), out) << std::hex << in;
}

// Called directly, every drawing routine keeps to the page: rows of the
// stride, the page's rows (the grey steps too), nothing for an empty area.
TEST_F(Display, DrawingRoutinesStayInsideThePage) {
  ft_cit_disp_on();  // pages of 12 rows of 10 pixels
  struct Case {
    const char* what;
    std::function<void(uint16_t*)> draw;
    int columns, rows;  // what may be written
  };
  const Case cases[] = {
      {"clear", [](uint16_t* p) { clear_screen(1000, 1000, p); }, 10, 12},
      {"colour", [](uint16_t* p) { draw_color(1000, 1000, 0x1234, p); }, 10, 12},
      {"grid", [](uint16_t* p) { draw_grid(1000, 1000, p); }, 10, 12},
      {"zebra v", [](uint16_t* p) { draw_zebra_v(1000, 1000, p); }, 10, 12},
      {"zebra h", [](uint16_t* p) { draw_zebra_h(1000, 1000, p); }, 10, 12},
      {"white margin", [](uint16_t* p) { draw_white_margin(1000, 1000, p); }, 10, 12},
      {"black margin", [](uint16_t* p) { draw_black_margin(1000, 1000, p); }, 10, 12},
      {"flicker", [](uint16_t* p) { draw_flicker(1000, 1000, p); }, 10, 12},
      {"grey steps", [](uint16_t* p) { draw_grayscale(1000, 1, p); }, 10, 12},
      {"rgb rows", [](uint16_t* p) { draw_rgb_row(1000, 1000, p); }, 10, 12},
      {"white black", [](uint16_t* p) { draw_white_black(1000, 1000, p); }, 10, 12},
      {"small grid", [](uint16_t* p) { draw_grid(4, 3, p); }, 4, 3},
      {"negative width", [](uint16_t* p) { draw_color(-5, 1000, 0x1234, p); }, 0, 0},
      {"negative height", [](uint16_t* p) { draw_flicker(1000, -1, p); }, 0, 0},
  };
  // No pattern puts this value into the first twelve rows, so a cell that still holds it was not
  // written.
  constexpr uint16_t kUntouched = 0x5A5A;
  // Far larger than the page, so that writing past the page lands in this buffer and is found by
  // the comparison below.
  std::vector<uint16_t> area(1000 * 1000);
  for (const auto& c : cases) {
    std::fill(area.begin(), area.end(), kUntouched);
    StdoutOf([&] { c.draw(area.data()); });
    for (size_t i = 0; i < area.size(); ++i) {
      // Cells are counted at the pitch of 10 that the open screen has set: i = 43 is column 3 of
      // row 4. The comparison works both ways, so a gap inside the limits fails as well as a write
      // outside them.
      const bool inside = static_cast<int>(i % 10) < c.columns && static_cast<int>(i / 10) < c.rows;
      ASSERT_EQ(area[i] != kUntouched, inside) << c.what << " at " << i;
    }
  }
}
