// Window wrapper of the class-library layer. A CWnd is attached to one
// window handle; windows that a CDialog creates are subclassed from their
// first message on, so every message they get runs through the class's
// message map, and whatever the map does not handle goes to the window's
// own procedure (for a dialog, the system's dialog procedure).
#pragma once

#include "CString.h"
#include "MessageMap.h"

class CWnd {
 public:
  CWnd() = default;
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  virtual const MessageMap* GetMessageMap() const;
  static const MessageMap* ThisMessageMap();

  // Called for each message of the modal loop that is meant for this
  // window or one of its children, before it is dispatched; true means the
  // message has been handled and is not dispatched.
  virtual BOOL PreTranslateMessage(MSG* pMsg);

  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }  // NOLINT

  // Thin forms of the window calls the station uses.
  BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
  BOOL SetWindowPos(HWND after, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
  }
  void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
  void GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  void InvalidateRect(const RECT* rect, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rect, erase); }
  void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  void SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text); }
  void GetWindowText(CString& text) const;
  int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
  BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::PostMessageA(m_hWnd, msg, wParam, lParam);
  }
  LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::SendMessageA(m_hWnd, msg, wParam, lParam);
  }
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapse, proc); }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
  HICON SetIcon(HICON icon, BOOL big) {
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
  }
  HMENU GetSystemMenu(BOOL revert) const { return ::GetSystemMenu(m_hWnd, revert); }
  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
  BOOL DestroyWindow();

  // The desktop window's rectangle: the screen size the station lays out by.
  static void GetDesktopRect(RECT* rect) { ::GetWindowRect(::GetDesktopWindow(), rect); }

  HWND m_hWnd = nullptr;

 protected:
  // Default processing of the message being handled: the window's own
  // procedure with the message's parameters.
  LRESULT Default();

  // Handlers whose default is the default processing; a class's own
  // handler calls its base's to get it.
  void OnPaint() { Default(); }
  void OnDestroy() { Default(); }
  void OnSysCommand(UINT, LPARAM) { Default(); }
  void OnSize(UINT, int, int) { Default(); }
  void OnTimer(UINT_PTR) { Default(); }

  // Dispatches one message: the message map first, then the class hooks
  // below; false when nothing handled it.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // WM_COMMAND that no map entry took (dialogs route IDOK and IDCANCEL).
  virtual BOOL OnCommandFallback(WPARAM wParam, LPARAM lParam);
  // After the last message of the window (WM_NCDESTROY).
  virtual void PostNcDestroy() {}

  // Attaches to `hwnd` and routes its messages through this object.
  void SubclassCreated(HWND hwnd);

 private:
  static LRESULT CALLBACK WindowProcThunk(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  static const MessageEntry* FindEntry(const MessageMap* map, UINT message, WPARAM wParam);

  struct CurrentMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  CurrentMessage m_current{0, 0, 0};
  WNDPROC m_oldProc = nullptr;
};
