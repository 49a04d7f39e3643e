#include "Dialog.h"

#include "WinApp.h"

namespace {
// The dialog being created on this thread; the creation hook attaches it to
// the first dialog window that the thread creates, before that window's
// first message (WM_SIZE and WM_SETFONT come before WM_INITDIALOG).
thread_local CDialog* t_creating = nullptr;
thread_local HHOOK t_hook = nullptr;

bool IsDialogClass(HWND hwnd) {
  char name[16] = {};
  ::GetClassNameA(hwnd, name, sizeof name);
  return lstrcmpA(name, "#32770") == 0;
}
}  // namespace

const MessageMap* CDialog::ThisMessageMap() {
  static const MessageEntry entries[] = {{0, 0, 0, nullptr}};
  static const MessageMap map = {&CWnd::ThisMessageMap, entries};
  return &map;
}

const MessageMap* CDialog::GetMessageMap() const { return ThisMessageMap(); }

LRESULT CALLBACK CDialog::CreationHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && t_creating) {
    HWND hwnd = reinterpret_cast<HWND>(wParam);
    if (IsDialogClass(hwnd)) {
      CDialog* dlg = t_creating;
      t_creating = nullptr;
      dlg->SubclassCreated(hwnd);
    }
  }
  return CallNextHookEx(t_hook, code, wParam, lParam);
}

INT_PTR CDialog::DoModal() {
  HWND parent = m_parent ? m_parent->m_hWnd : nullptr;
  if (!m_parent) {
    // Without a parent a dialog belongs to the application's main window
    // (an about box opened from it), unless it is that window itself.
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd && app->m_pMainWnd != this) parent = app->m_pMainWnd->m_hWnd;
  }
  m_inModal = true;
  m_result = -1;
  // The owner is disabled while the dialog runs, from its creation on.
  const bool disabledParent = parent && ::IsWindowEnabled(parent);
  if (disabledParent) ::EnableWindow(parent, FALSE);

  CDialog* const outerCreating = t_creating;
  HHOOK const outerHook = t_hook;
  t_creating = this;
  t_hook = SetWindowsHookExA(WH_CBT, &CDialog::CreationHook, nullptr, GetCurrentThreadId());
  HWND hwnd = CreateDialogParamA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(m_templateId), parent,
                                 &CDialog::NoDialogProc, 0);
  if (t_hook) UnhookWindowsHookEx(t_hook);
  t_hook = outerHook;
  t_creating = outerCreating;
  if (!hwnd || m_hWnd != hwnd) {
    if (hwnd) ::DestroyWindow(hwnd);
    if (disabledParent) ::EnableWindow(parent, TRUE);
    m_inModal = false;
    return -1;
  }

  // A modal dialog is shown whether or not its template says WS_VISIBLE
  // (the about box's does not), unless it already ended during creation.
  if (m_inModal && !::IsWindowVisible(hwnd)) ::ShowWindow(hwnd, SW_SHOWNORMAL);

  MSG msg;
  while (m_inModal) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      // Keep the quit for the outer loop, if any.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (IsOwnMessage(msg) && PreTranslateMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }

  if (disabledParent) {
    ::EnableWindow(parent, TRUE);
    ::SetActiveWindow(parent);
  }
  if (m_hWnd) ::DestroyWindow(m_hWnd);
  m_inModal = false;
  return m_result;
}

void CDialog::EndDialog(int result) {
  m_result = result;
  if (m_inModal) {
    m_inModal = false;
    if (m_hWnd) ::PostMessageA(m_hWnd, WM_NULL, 0, 0);  // wakes the loop
  }
}

bool CDialog::IsOwnMessage(const MSG& msg) const {
  return m_hWnd && msg.hwnd && (msg.hwnd == m_hWnd || ::IsChild(m_hWnd, msg.hwnd));
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  const bool input = (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) ||
                     (pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST);
  if (!input) return FALSE;
  return ::IsDialogMessageA(m_hWnd, pMsg);
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_INITDIALOG) {
    *result = OnInitDialog();
    return TRUE;
  }
  return CWnd::OnWndMsg(message, wParam, lParam, result);
}

BOOL CDialog::OnCommandFallback(WPARAM wParam, LPARAM) {
  switch (LOWORD(wParam)) {
    case IDOK:
      OnOK();
      return TRUE;
    case IDCANCEL:
      OnCancel();
      return TRUE;
    default:
      return FALSE;
  }
}
