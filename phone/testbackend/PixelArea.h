// The area a drawing routine covers on a page, cut to the page: rows of
// the first page's stride, no more than the page's rows. The patterns are
// made of its fills and row copies, written in wide stores.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace graphics {

class PixelArea {
 public:
  // The caller's width and height, cut to the page; negative is empty.
  PixelArea(int width, int height, uint16_t* page);

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Rows [y0, y1) in one colour (cut to the area, as are all below).
  void FillRows(int y0, int y1, uint16_t colour);
  // Columns [x0, x1) of row y in one colour.
  void FillSpan(int y, int x0, int x1, uint16_t colour);
  // Rows [y0, y1) as copies of row `from`.
  void CopyRow(int from, int y0, int y1);

 private:
  uint16_t* Row(int y) const { return page_ + static_cast<ptrdiff_t>(y) * stride_; }

  int width_;
  int height_;
  ptrdiff_t stride_;
  uint16_t* page_;
};

}  // namespace graphics
