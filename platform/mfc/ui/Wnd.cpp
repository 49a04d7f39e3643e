/*
 * Routes window messages to C++ objects. SubclassCreated records the handle in a process-wide
 * table and swaps the window procedure for WindowProcThunk, which looks up the object and calls
 * its WindowProc. From there OnWndMsg tries the message maps and the command fallback, and Default
 * passes on what neither took. WM_NCDESTROY undoes the link, and so does the destructor when the
 * object goes first.
 */
#include "Wnd.h"

#include <mutex>
#include <unordered_map>

namespace {

// Which object a subclassed window routes to. Kept in the process, not as a
// window property: a property read is a round trip to the window server
// under Wine, and every message would pay it.
std::mutex g_objectsLock;
std::unordered_map<HWND, CWnd*> g_objects;

void Attach(HWND hwnd, CWnd* wnd) {
  std::lock_guard<std::mutex> hold(g_objectsLock);
  g_objects[hwnd] = wnd;
}

void Detach(HWND hwnd) {
  std::lock_guard<std::mutex> hold(g_objectsLock);
  g_objects.erase(hwnd);
}

// The lock is released before the caller dispatches: a handler may create or destroy windows,
// which takes this non-recursive lock again.
CWnd* ObjectOf(HWND hwnd) {
  std::lock_guard<std::mutex> hold(g_objectsLock);
  const auto it = g_objects.find(hwnd);
  return it == g_objects.end() ? nullptr : it->second;
}

}  // namespace

CWnd::~CWnd() {
  if (m_hWnd) {
    // The object goes before its window: stop routing to it.
    if (m_oldProc) SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_oldProc));
    Detach(m_hWnd);
  }
}

const MessageMap* CWnd::ThisMessageMap() {
  static const MessageEntry entries[] = {{0, 0, 0, nullptr}};
  static const MessageMap map = {nullptr, entries};
  return &map;
}

const MessageMap* CWnd::GetMessageMap() const { return ThisMessageMap(); }

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

void CWnd::GetWindowText(CString& text) const {
  const int n = ::GetWindowTextLengthA(m_hWnd);
  char* buf = text.GetBuffer(n);
  const int got = ::GetWindowTextA(m_hWnd, buf, n + 1);
  text.ReleaseBuffer(got > 0 ? got : 0);
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

LRESULT CWnd::Default() {
  return CallWindowProcA(m_oldProc, m_hWnd, m_current.message, m_current.wParam, m_current.lParam);
}

const MessageEntry* CWnd::FindEntry(const MessageMap* map, UINT message, WPARAM wParam) {
  // Goes from the most derived table to the base ones, so a class's entry hides its base's entry
  // for the same message; within a table the first match wins.
  for (; map; map = map->base ? map->base() : nullptr) {
    for (const MessageEntry* e = map->entries; e->message != 0; ++e) {
      if (e->message != message) continue;
      // A command must match both halves of wParam, the id in the low word and the notification
      // code in the high word. Other messages match on their number alone.
      if (message == WM_COMMAND && (e->id != LOWORD(wParam) || e->code != HIWORD(wParam))) continue;
      return e;
    }
  }
  return nullptr;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (const MessageEntry* e = FindEntry(GetMessageMap(), message, wParam)) {
    *result = e->thunk(this, wParam, lParam);
    return TRUE;
  }
  if (message == WM_COMMAND && OnCommandFallback(wParam, lParam)) {
    *result = 0;
    return TRUE;
  }
  return FALSE;
}

BOOL CWnd::OnCommandFallback(WPARAM, LPARAM) { return FALSE; }

void CWnd::SubclassCreated(HWND hwnd) {
  m_hWnd = hwnd;
  // Recorded before the procedure is swapped, because the thunk sends messages without an object
  // to DefWindowProcA, not to the window's old procedure.
  Attach(hwnd, this);
  m_oldProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::WindowProcThunk)));
}

LRESULT CALLBACK CWnd::WindowProcThunk(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* self = ObjectOf(hwnd);
  if (!self) return DefWindowProcA(hwnd, message, wParam, lParam);
  return self->WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A handler may send messages and come back in here before it returns. Saving and restoring
  // m_current lets a later Default in the outer handler still use the outer message's parameters.
  const CurrentMessage saved = m_current;
  m_current = {message, wParam, lParam};
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = Default();
  m_current = saved;
  // Unlinked only after dispatch, since the handler and Default still need the handle and the old
  // procedure. PostNcDestroy comes last and finds m_hWnd already null.
  if (message == WM_NCDESTROY) {
    HWND hwnd = m_hWnd;
    if (m_oldProc) SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_oldProc));
    Detach(hwnd);
    m_oldProc = nullptr;
    m_hWnd = nullptr;
    PostNcDestroy();
  }
  return result;
}
