/*
 * Creates, replaces and deletes GDI handles, paints solid rectangles and frames, and pairs
 * acquiring a device context with releasing it. The Create calls hand a fresh handle to Attach,
 * which first deletes the one held before, so the same wrapper can be created again. The two
 * window contexts acquire in the constructor and give back in the destructor, so their scope
 * decides how long the context is held.
 */
#include "Gdi.h"

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  const BOOL ok = ::DeleteObject(m_hObject);
  // Forgotten even when the system refuses to delete it, so a second call returns FALSE.
  m_hObject = nullptr;
  return ok;
}

BOOL CGdiObject::Attach(HGDIOBJ object) {
  DeleteObject();
  m_hObject = object;
  return object != nullptr;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                       BYTE pitchAndFamily, const char* faceName) {
  return Attach(::CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                              outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
}

BOOL CBrush::CreateSolidBrush(COLORREF colour) { return Attach(::CreateSolidBrush(colour)); }

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour) {
  // ETO_OPAQUE fills with the background colour, so that is set for this one call and then put
  // back for the caller's later drawing.
  const COLORREF old = ::SetBkColor(m_hDC, colour);
  const RECT r{x, y, x + cx, y + cy};
  ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  ::SetBkColor(m_hDC, old);
}

void CDC::Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight) {
  const int x = rect->left, y = rect->top;
  const int cx = rect->right - rect->left, cy = rect->bottom - rect->top;
  if (cx <= 0 || cy <= 0) return;
  // The top and left strips stop one pixel short, which leaves the top right and bottom left
  // corners to the second colour: with cx 10 the top strip covers x to x + 8.
  FillSolidRect(x, y, cx - 1, 1, topLeft);
  FillSolidRect(x, y, 1, cy - 1, topLeft);
  FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
  FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }

CPaintDC::~CPaintDC() { ::EndPaint(m_hWnd, &m_ps); }

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd) { m_hDC = ::GetDC(m_hWnd); }

CClientDC::~CClientDC() {
  if (m_hDC) ::ReleaseDC(m_hWnd, m_hDC);
}
