// Device-context, font and brush wrappers of the class-library layer.
// A CGdiObject owns its handle and deletes it when destroyed or when
// DeleteObject is called; device contexts release themselves.
#pragma once

#include "Wnd.h"

class CGdiObject {
 public:
  CGdiObject() = default;
  virtual ~CGdiObject() { DeleteObject(); }
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  BOOL DeleteObject();
  HGDIOBJ GetSafeHandle() const { return m_hObject; }

 protected:
  BOOL Attach(HGDIOBJ object);
  HGDIOBJ m_hObject = nullptr;
};

class CFont : public CGdiObject {
 public:
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                  BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                  BYTE pitchAndFamily, const char* faceName);
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }  // NOLINT
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  BOOL CreateSolidBrush(COLORREF colour);
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }  // NOLINT
};

class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}  // NOLINT
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  operator RECT*() { return this; }              // NOLINT
  operator const RECT*() const { return this; }  // NOLINT
};

// A device context that some other object acquired; the derived classes
// below acquire and release their own.
class CDC {
 public:
  CDC() = default;
  virtual ~CDC() = default;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }  // NOLINT

  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  COLORREF SetTextColor(COLORREF colour) { return ::SetTextColor(m_hDC, colour); }
  // Returns the object that was selected before (to select it back).
  HGDIOBJ SelectObject(const CGdiObject& object) { return ::SelectObject(m_hDC, object.GetSafeHandle()); }
  HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
  void FillRect(const RECT* rect, const CBrush& brush) { ::FillRect(m_hDC, rect, brush); }
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF colour);
  // One-pixel frame inside `rect`: top and left edges in one colour,
  // bottom and right edges in the other.
  void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
  int DrawText(const char* text, RECT* rect, UINT format) { return ::DrawTextA(m_hDC, text, -1, rect, format); }
  BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

  HDC m_hDC = nullptr;
};

// BeginPaint / EndPaint of one WM_PAINT.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps{};

 private:
  HWND m_hWnd;
};

// GetDC / ReleaseDC: the client area of a window, outside WM_PAINT.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;

 private:
  HWND m_hWnd;
};
