#include "PixelArea.h"

#include "Graphics.h"

#include <string.h>

#include <algorithm>

namespace graphics {

namespace {

int Cut(int value, int limit) { return std::max(0, std::min(value, limit)); }

// One run of pixels of one colour: a byte fill when both bytes are equal
// (black, white, the grey steps); else a first block pixel by pixel and
// the rest copied from it, in pieces small enough to stay in the cache
// (the library's copy has the machine's widest stores).
void FillRun(uint16_t* dst, size_t n, uint16_t colour) {
  const unsigned char low = static_cast<unsigned char>(colour);
  if (colour >> 8 == low) {
    memset(dst, low, n * sizeof *dst);
    return;
  }
  constexpr size_t kFirst = 64;
  constexpr size_t kPiece = 8192;
  size_t done = std::min(n, kFirst);
  for (size_t i = 0; i < done; ++i) dst[i] = colour;
  while (done < n) {
    const size_t piece = std::min({done, n - done, kPiece});
    memcpy(dst + done, dst, piece * sizeof *dst);
    done += piece;
  }
}

}  // namespace

PixelArea::PixelArea(int width, int height, uint16_t* page) : page_(page) {
  const GrSurface& first = Pages()[0];
  stride_ = std::max(0, first.stride);
  width_ = Cut(width, first.stride);
  height_ = Cut(height, first.height);
}

void PixelArea::FillRows(int y0, int y1, uint16_t colour) {
  y0 = Cut(y0, height_);
  y1 = Cut(y1, height_);
  if (y0 >= y1 || width_ == 0) return;
  if (width_ == stride_) {
    FillRun(Row(y0), static_cast<size_t>(width_) * static_cast<size_t>(y1 - y0), colour);
    return;
  }
  for (int y = y0; y < y1; ++y) FillRun(Row(y), static_cast<size_t>(width_), colour);
}

void PixelArea::FillSpan(int y, int x0, int x1, uint16_t colour) {
  x0 = Cut(x0, width_);
  x1 = Cut(x1, width_);
  if (y < 0 || y >= height_ || x0 >= x1) return;
  FillRun(Row(y) + x0, static_cast<size_t>(x1 - x0), colour);
}

void PixelArea::CopyRow(int from, int y0, int y1) {
  y0 = Cut(y0, height_);
  y1 = Cut(y1, height_);
  if (from < 0 || from >= height_ || width_ == 0) return;
  const uint16_t* source = Row(from);
  for (int y = y0; y < y1; ++y) {
    if (y != from) memcpy(Row(y), source, static_cast<size_t>(width_) * sizeof *source);
  }
}

}  // namespace graphics
