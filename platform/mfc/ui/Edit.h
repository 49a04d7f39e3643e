// Edit control wrapper: a CWnd over a dialog's control, without
// subclassing (the dialog gets its notifications through WM_COMMAND).
#pragma once

#include "Wnd.h"

class CEdit {
 public:
  // Wraps control `id` of `parent`; false when there is no such control.
  BOOL AttachDlgItem(const CWnd& parent, int id) {
    m_hWnd = parent.GetDlgItem(id);
    return m_hWnd != nullptr;
  }
  HWND GetSafeHwnd() const { return m_hWnd; }

  void SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text); }
  void GetWindowText(CString& text) const;
  int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  void SetLimitText(UINT maxChars) { ::SendMessageA(m_hWnd, EM_LIMITTEXT, maxChars, 0); }
  HWND SetFocus() { return ::SetFocus(m_hWnd); }

  HWND m_hWnd = nullptr;
};

inline void CEdit::GetWindowText(CString& text) const {
  const int n = ::GetWindowTextLengthA(m_hWnd);
  char* buf = text.GetBuffer(n);
  const int got = ::GetWindowTextA(m_hWnd, buf, n + 1);
  text.ReleaseBuffer(got > 0 ? got : 0);
}
