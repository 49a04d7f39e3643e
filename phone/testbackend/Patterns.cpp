// The display test patterns: each fills a width x height area whose top-left
// corner is the first pixel of the page it is given, with the row pitch of
// the first page record. Colours are read when a pattern draws.
#include "Graphics.h"

#include <stdio.h>

extern "C" {
FT_EXPORT_DATA uint16_t red = 0xF800;
FT_EXPORT_DATA uint16_t green = 0x07E0;
FT_EXPORT_DATA uint16_t blue = 0x001F;
FT_EXPORT_DATA uint16_t white = 0xFFFF;
FT_EXPORT_DATA uint16_t black = 0x0000;
}

namespace {

int Stride() { return graphics::Pages()[0].stride; }

// Fills the area pixel by pixel with colourOf(x, y).
template <typename ColourOf>
void Fill(int width, int height, uint16_t* page, ColourOf colourOf) {
  const long stride = Stride();
  for (int y = 0; y < height; ++y) {
    uint16_t* row = page + y * stride;
    for (int x = 0; x < width; ++x) row[x] = colourOf(x, y);
  }
}

void Row(int width, uint16_t* page, int y, uint16_t colour) {
  uint16_t* row = page + static_cast<long>(y) * Stride();
  for (int x = 0; x < width; ++x) row[x] = colour;
}

void Margin(int width, int height, uint16_t* page, uint16_t frame, uint16_t inside) {
  Fill(width, height, page, [&](int x, int y) {
    bool edge = x == 0 || x == width - 1 || y == 0 || y == height - 1;
    return edge ? frame : inside;
  });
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
  Fill(width, height, page, [](int, int) { return black; });
}

FT_EXPORT void draw_color(int width, int height, uint16_t colour, uint16_t* page) {
  printf("%s:stride %d\n", "draw_color", Stride());
  Fill(width, height, page, [&](int, int) { return colour; });
}

FT_EXPORT void draw_grid(int width, int height, uint16_t* page) {
  Fill(width, height, page, [&](int x, int y) {
    bool left = x < width / 2;
    if (y < height / 2) return left ? red : green;
    return left ? blue : white;
  });
}

FT_EXPORT void draw_zebra_v(int width, int height, uint16_t* page) {
  const int n = height / 5;
  Fill(width, height, page, [&](int, int y) {
    if (y < n) return red;
    if (y < 2 * n) return green;
    if (y < 3 * n) return blue;
    if (y < 4 * n) return black;
    return white;
  });
}

FT_EXPORT void draw_zebra_h(int width, int height, uint16_t* page) {
  const int n = width / 5;
  // Column 0 starts red; with n == 0 every band starts there.
  Fill(width, height, page, [&](int x, int) {
    int band = n == 0 ? 0 : x / n;
    switch (band) {
      case 0: return red;
      case 1: return green;
      case 2: return blue;
      case 3: return black;
      default: return white;
    }
  });
}

FT_EXPORT void draw_white_margin(int width, int height, uint16_t* page) { Margin(width, height, page, white, black); }

FT_EXPORT void draw_black_margin(int width, int height, uint16_t* page) { Margin(width, height, page, black, white); }

FT_EXPORT void draw_flicker(int width, int height, uint16_t* page) {
  Fill(width, height, page, [](int, int y) { return y % 6 < 3 ? white : black; });
}

namespace graphics {
void DrawGrayscaleRows(int width, int rows, uint16_t* page) {
  for (int y = 0; y <= 42 && y < rows; ++y) Row(width, page, y, black);
  for (int k = 1; k <= 255; ++k) {
    for (int y = 40 + 3 * k; y <= 42 + 3 * k && y < rows; ++y) Row(width, page, y, static_cast<uint16_t>(k * 0x0101));
  }
  for (int y = 806; y < kGrayscaleRows && y < rows; ++y) Row(width, page, y, white);
}
}  // namespace graphics

FT_EXPORT void draw_grayscale(int width, int /*height*/, uint16_t* page) {
  graphics::DrawGrayscaleRows(width, graphics::kGrayscaleRows, page);
}

FT_EXPORT void draw_rgb_row(int width, int height, uint16_t* page) {
  Fill(width, height, page, [&](int, int y) {
    if (y < height / 3) return red;
    if (y < (2 * height) / 3) return green;
    return blue;
  });
}

FT_EXPORT void draw_white_black(int width, int height, uint16_t* page) {
  Fill(width, height, page, [&](int x, int) { return x < width / 2 ? white : black; });
}
