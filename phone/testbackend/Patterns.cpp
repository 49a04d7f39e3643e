// The display test patterns: each fills a width x height area whose top-left
// corner is the first pixel of the page it is given, with the row pitch of
// the first page record, cut to the page. Each call reads the colour
// objects once, when it starts; rows are filled in wide stores, and rows
// that repeat are copied from the first of them.
#include "Graphics.h"
#include "PixelArea.h"

#include <stdio.h>

using graphics::PixelArea;

extern "C" {
FT_EXPORT_DATA uint16_t red = 0xF800;
FT_EXPORT_DATA uint16_t green = 0x07E0;
FT_EXPORT_DATA uint16_t blue = 0x001F;
FT_EXPORT_DATA uint16_t white = 0xFFFF;
FT_EXPORT_DATA uint16_t black = 0x0000;
}

namespace {

// Rows [y0, y1) of two colours split at column x: the first row is drawn,
// the others are copies of it.
void SplitRows(PixelArea& area, int y0, int y1, int x, uint16_t left, uint16_t right) {
  if (y0 >= y1) return;
  area.FillSpan(y0, 0, x, left);
  area.FillSpan(y0, x, area.Width(), right);
  area.CopyRow(y0, y0 + 1, y1);
}

void Margin(int width, int height, uint16_t* page, uint16_t frame, uint16_t inside) {
  PixelArea area(width, height, page);
  const int w = area.Width();
  const int h = area.Height();
  if (w == 0 || h == 0) return;
  area.FillRows(0, 1, frame);
  area.FillRows(h - 1, h, frame);
  if (h > 2) {
    area.FillSpan(1, 0, 1, frame);
    area.FillSpan(1, 1, w - 1, inside);
    area.FillSpan(1, w - 1, w, frame);
    area.CopyRow(1, 2, h - 1);
  }
}

}  // namespace

FT_EXPORT uint32_t rgb565torgba8888(uint16_t colour) {
  uint32_t r5 = (colour >> 11) & 0x1F;
  uint32_t g6 = (colour >> 5) & 0x3F;
  uint32_t b5 = colour & 0x1F;
  uint32_t r8 = r5 << 3 | r5 >> 2;
  uint32_t g8 = g6 << 2 | g6 >> 4;
  uint32_t b8 = b5 << 3 | b5 >> 2;
  return 0xFF000000u | b8 << 16 | g8 << 8 | r8;
}

FT_EXPORT void clear_screen(int width, int height, uint16_t* page) {
  PixelArea area(width, height, page);
  area.FillRows(0, area.Height(), black);
}

FT_EXPORT void draw_color(int width, int height, uint16_t colour, uint16_t* page) {
  printf("%s:stride %d\n", "draw_color", graphics::Pages()[0].stride);
  PixelArea area(width, height, page);
  area.FillRows(0, area.Height(), colour);
}

FT_EXPORT void draw_grid(int width, int height, uint16_t* page) {
  const uint16_t r = red, g = green, b = blue, w = white;
  PixelArea area(width, height, page);
  const int x = area.Width() / 2;
  const int y = area.Height() / 2;
  SplitRows(area, 0, y, x, r, g);
  SplitRows(area, y, area.Height(), x, b, w);
}

FT_EXPORT void draw_zebra_v(int width, int height, uint16_t* page) {
  const uint16_t bands[5] = {red, green, blue, black, white};
  PixelArea area(width, height, page);
  const int n = area.Height() / 5;
  for (int i = 0; i < 4; ++i) area.FillRows(i * n, (i + 1) * n, bands[i]);
  area.FillRows(4 * n, area.Height(), bands[4]);
}

FT_EXPORT void draw_zebra_h(int width, int height, uint16_t* page) {
  const uint16_t bands[5] = {red, green, blue, black, white};
  PixelArea area(width, height, page);
  const int n = area.Width() / 5;
  if (area.Height() == 0) return;
  // Column 0 starts red; with n == 0 every band starts there.
  if (n == 0) {
    area.FillSpan(0, 0, area.Width(), bands[0]);
  } else {
    for (int i = 0; i < 4; ++i) area.FillSpan(0, i * n, (i + 1) * n, bands[i]);
    area.FillSpan(0, 4 * n, area.Width(), bands[4]);
  }
  area.CopyRow(0, 1, area.Height());
}

FT_EXPORT void draw_white_margin(int width, int height, uint16_t* page) { Margin(width, height, page, white, black); }

FT_EXPORT void draw_black_margin(int width, int height, uint16_t* page) { Margin(width, height, page, black, white); }

FT_EXPORT void draw_flicker(int width, int height, uint16_t* page) {
  const uint16_t on = white, off = black;
  PixelArea area(width, height, page);
  for (int y = 0; y < area.Height(); y += 6) {
    area.FillRows(y, y + 3, on);
    area.FillRows(y + 3, y + 6, off);
  }
}

// Fixed rows, whatever the height (cut to the page's rows): 0 to 42 black,
// three rows of each grey k * 0x0101 for k = 1 to 255 from row 43, then
// white to row 853.
FT_EXPORT void draw_grayscale(int width, int /*height*/, uint16_t* page) {
  const uint16_t low = black, high = white;
  PixelArea area(width, graphics::kGrayscaleRows, page);
  area.FillRows(0, 43, low);
  for (int k = 1; k <= 255; ++k) area.FillRows(40 + 3 * k, 43 + 3 * k, static_cast<uint16_t>(k * 0x0101));
  area.FillRows(806, graphics::kGrayscaleRows, high);
}

FT_EXPORT void draw_rgb_row(int width, int height, uint16_t* page) {
  const uint16_t r = red, g = green, b = blue;
  PixelArea area(width, height, page);
  const int h = area.Height();
  area.FillRows(0, h / 3, r);
  area.FillRows(h / 3, (2 * h) / 3, g);
  area.FillRows((2 * h) / 3, h, b);
}

FT_EXPORT void draw_white_black(int width, int height, uint16_t* page) {
  const uint16_t w = white, b = black;
  PixelArea area(width, height, page);
  SplitRows(area, 0, area.Height(), area.Width() / 2, w, b);
}
