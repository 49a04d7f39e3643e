/*
 * Draws the station through the class-library window and device-context types, with geometry from
 * ComputeStationLayout and wording from CellLook. The font and brush must be created, and the
 * rectangles filled by LayoutStationWindow, before anything is painted with them. Cell and header
 * painting both end in PaintTextArea, which opens its own device context on each call.
 */
#include "StationPainter.h"

namespace station {

// Written as byte escapes, so the encoding of the source file cannot change the name.
const char kStationFontFace[] = "\xCB\xCE\xCC\xE5";

void GetScreenSize(int* width, int* height) {
  RECT r{};
  CWnd::GetDesktopRect(&r);
  *width = r.right;
  *height = r.bottom;
}

BOOL CreateStationFont(CFont& font, int screenHeight) {
  const StationFontSize size = ComputeStationFont(screenHeight);
  return font.CreateFont(size.height, size.width, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, kStationFontFace);
}

BOOL CreateStationBrush(CBrush& brush) { return brush.CreateSolidBrush(kColourBackground); }

namespace {
CRect ToRect(const DisplayRect& r) { return CRect(r.left, r.top, r.right, r.bottom); }
}  // namespace

void LayoutStationWindow(CWnd& wnd, int screenWidth, int screenHeight, CRect* header, CRect* cells) {
  wnd.SetWindowPos(HWND_TOP, 0, 0, screenWidth, screenHeight, SWP_SHOWWINDOW);
  const StationLayout layout = ComputeStationLayout(screenWidth, screenHeight);
  *header = ToRect(layout.header);
  // cells must point to room for kCellCount rectangles.
  for (int i = 0; i < kCellCount; ++i) cells[i] = ToRect(layout.cells[i]);
}

void PaintTextArea(CWnd& wnd, const CRect& area, CFont& font, CBrush& brush, const char* text, COLORREF colour,
                   UINT format) {
  CClientDC dc(&wnd);
  // Without a device context nothing is drawn, and nothing has been selected yet that would need
  // undoing.
  if (!dc.GetSafeHdc()) return;
  dc.SetBkMode(TRANSPARENT);
  const HGDIOBJ oldFont = dc.SelectObject(font);
  // The fill covers the whole area, so the frame and the text have to come after it.
  dc.FillRect(area, brush);
  dc.Draw3dRect(area, kColourFrameTopLeft, kColourFrameBottomRight);
  const DisplayRect t = TextRect({area.left, area.top, area.right, area.bottom});
  CRect textRect(t.left, t.top, t.right, t.bottom);
  dc.SetTextColor(colour);
  dc.DrawText(text, textRect, format);
  // Puts the previous font back before the device context goes, so that the station's font is not
  // left selected in it when it is deleted later.
  if (oldFont) dc.SelectObject(oldFont);
}

void PaintCellArea(CWnd& wnd, const CRect& area, CFont& font, CBrush& brush, int state, int port, int percent) {
  const CellLook look = DescribeCell(state, port, percent);
  PaintTextArea(wnd, area, font, brush, look.text, look.colour, DT_CENTER);
}

void PaintHeaderArea(CWnd& wnd, const CRect& area, CFont& font, CBrush& brush, const HeaderLook& look) {
  PaintTextArea(wnd, area, font, brush, look.text, look.colour, look.leftAligned ? DT_LEFT : DT_CENTER);
}

void PaintMinimisedIcon(CWnd& wnd, HICON icon) {
  // Beginning the paint marks the window as painted; without that, Windows would keep sending
  // WM_PAINT.
  CPaintDC dc(&wnd);
  wnd.SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
  const int cxIcon = GetSystemMetrics(SM_CXICON);
  const int cyIcon = GetSystemMetrics(SM_CYICON);
  CRect rect;
  wnd.GetClientRect(rect);
  // The + 1 gives an odd spare pixel to the left: a width of 101 with a 32-pixel icon gives x = 35
  // and leaves 34 on the right.
  const int x = (rect.Width() - cxIcon + 1) / 2;
  const int y = (rect.Height() - cyIcon + 1) / 2;
  dc.DrawIcon(x, y, icon);
}

}  // namespace station
