/*
 * Computes the window's rectangles in whole pixels; each division rounds down, so a few pixels at
 * the right or bottom can stay outside the grid.
 */
#include "StationLayout.h"

namespace station {

StationLayout ComputeStationLayout(int screenWidth, int screenHeight) {
  StationLayout layout{};
  const int hh = screenHeight * 10 / 100;
  layout.header = {0, 0, screenWidth, hh};
  const int a = screenWidth / 4;
  const int b = (screenHeight - hh) / 4;
  for (int i = 0; i < kCellCount; ++i) {
    const int c = i % 4, r = i / 4;
    // Neighbours compute their common edge from the same product, so they meet exactly: with a =
    // 341, column 0 ends and column 1 starts at 341.
    layout.cells[i] = {c * a, hh + r * b, (c + 1) * a, hh + (r + 1) * b};
  }
  return layout;
}

StationFontSize ComputeStationFont(int screenHeight) { return {screenHeight * 6 / 100, screenHeight * 4 / 100}; }

DisplayRect TextRect(const DisplayRect& area) {
  DisplayRect r = area;
  r.top += (area.bottom - area.top) * 20 / 100;
  return r;
}

}  // namespace station
