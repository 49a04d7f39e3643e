// What the station shows in a cell and in the header line: the text and
// its colour, from plain values (a cell's state, port and percentage as
// the cell table holds them; the MES and scanner settings).
#pragma once

#include "CString.h"

#include <cstdint>

namespace station {

// Colours as Windows takes them (0x00BBGGRR).
constexpr uint32_t DisplayRgb(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}
constexpr uint32_t kColourBackground = DisplayRgb(0, 0, 0);
constexpr uint32_t kColourFrameTopLeft = DisplayRgb(0, 64, 0);
constexpr uint32_t kColourFrameBottomRight = DisplayRgb(0, 128, 0);
constexpr uint32_t kColourGreen = DisplayRgb(0, 255, 0);
constexpr uint32_t kColourYellow = DisplayRgb(255, 255, 0);
constexpr uint32_t kColourRed = DisplayRgb(255, 0, 0);
constexpr uint32_t kColourWhite = DisplayRgb(255, 255, 255);

// Cell states (the cell table's `state`).
constexpr int kCellEmpty = 0;
constexpr int kCellReady = 1;
constexpr int kCellDownload = 2;
constexpr int kCellSuccess = 3;
constexpr int kCellFail = 4;

struct CellLook {
  CString text;
  uint32_t colour;
};

struct HeaderLook {
  CString text;
  uint32_t colour;
  bool leftAligned;
};

// READY / DOWNLOAD with the percentage / SUCCESS / FAIL with "USB%d";
// anything else is an empty cell, "No\nPhone" in white.
CellLook DescribeCell(int state, int port, int percent);

// "<project>,OnLine" or ",OffLine", centred; with the scanner on,
// "[OnLine]IMEI:" and the scanned digits once complete, left-aligned.
HeaderLook DescribeHeader(const char* project, bool mesOn, bool isScan, bool imeiComplete, const char* scannedImei);

}  // namespace station
