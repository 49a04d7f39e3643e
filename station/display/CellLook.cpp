/*
 * Turns plain values into the text and colour to draw, without touching a window or the cell
 * table. Line breaks inside a cell's text separate the lines shown.
 */
#include "CellLook.h"

namespace station {

CellLook DescribeCell(int state, int port, int percent) {
  CellLook look;
  switch (state) {
    case kCellReady:
      look.text.Format("USB%d\nREADY", port);
      look.colour = kColourGreen;
      break;
    case kCellDownload:
      look.text.Format("USB%d\nDOWNLOAD\n%d%%", port, percent);
      look.colour = kColourYellow;
      break;
    case kCellSuccess:
      look.text.Format("USB%d\nSUCCESS", port);
      look.colour = kColourGreen;
      break;
    case kCellFail:
      look.text.Format("USB%d\nFAIL", port);
      look.colour = kColourRed;
      break;
    // EMPTY has no case of its own: it and any unknown value end here, where port and percent are
    // ignored.
    default:
      look.text = "No\nPhone";
      look.colour = kColourWhite;
      break;
  }
  return look;
}

HeaderLook DescribeHeader(const char* project, bool mesOn, bool isScan, bool imeiComplete, const char* scannedImei) {
  HeaderLook look{CString(), kColourYellow, isScan};
  if (isScan) {
    look.text = "[OnLine]IMEI:";
    // scannedImei is read only when the scan is complete; until then the label stands alone.
    if (imeiComplete) look.text += scannedImei;
  } else {
    look.text = project;
    look.text += mesOn ? ",OnLine" : ",OffLine";
  }
  return look;
}

}  // namespace station
