// Geometry of the station window, from the screen size alone: a header
// band of a tenth of the height over a 4 x 4 grid of cells (left to right,
// then top to bottom), and the one font's size.
#pragma once

namespace station {

constexpr int kCellCount = 16;

struct DisplayRect {
  int left;
  int top;
  int right;
  int bottom;
};

struct StationLayout {
  DisplayRect header;
  DisplayRect cells[kCellCount];
};

struct StationFontSize {
  int height;  // screen height x 6 / 100
  int width;   // average character width: screen height x 4 / 100
};

StationLayout ComputeStationLayout(int screenWidth, int screenHeight);
StationFontSize ComputeStationFont(int screenHeight);

// Where an area's text goes: the area with its top moved down by a fifth
// of its height.
DisplayRect TextRect(const DisplayRect& area);

}  // namespace station
