// Drawing of the station window over the class-library layer: the font,
// the brush, the full-screen layout, and the painting of the header, of
// one cell and of the minimised window. The dialog's own LayoutCells,
// DrawHeader, DrawPortCell and OnPaint call these with its members.
#pragma once

#include "CellLook.h"
#include "MfcUi.h"
#include "StationLayout.h"

namespace station {

// "宋体" in code page 936.
extern const char kStationFontFace[];

// The right and bottom edges of the desktop window's rectangle.
void GetScreenSize(int* width, int* height);

// The one font of the station for a screen of that height.
BOOL CreateStationFont(CFont& font, int screenHeight);
// The solid black background brush.
BOOL CreateStationBrush(CBrush& brush);

// Puts the window at (0, 0) with the screen's size, on top and shown, and
// fills the header rectangle and the 16 cell rectangles.
void LayoutStationWindow(CWnd& wnd, int screenWidth, int screenHeight, CRect* header, CRect* cells);

// One area on the window's own device context: black fill, the green 3-D
// frame, then `text` in `colour` from a fifth of the way down, each line
// aligned by `format` (DT_CENTER or DT_LEFT).
void PaintTextArea(CWnd& wnd, const CRect& area, CFont& font, CBrush& brush, const char* text, COLORREF colour,
                   UINT format);

// A cell from its state, port number and percentage.
void PaintCellArea(CWnd& wnd, const CRect& area, CFont& font, CBrush& brush, int state, int port, int percent);

// The header line.
void PaintHeaderArea(CWnd& wnd, const CRect& area, CFont& font, CBrush& brush, const HeaderLook& look);

// WM_PAINT of a minimised window: the icon centred in the client area.
void PaintMinimisedIcon(CWnd& wnd, HICON icon);

}  // namespace station
