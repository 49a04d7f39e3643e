// Message maps of the class-library layer: each window class lists the
// messages it handles in a static table; a table names its base class's
// table, and dispatch walks from the most derived class to CWnd's.
//
//   class CMyDlg : public CDialog {
//     ...
//     void OnPaint();
//     LRESULT OnScan(WPARAM, LPARAM);
//     QN_DECLARE_MESSAGE_MAP()
//   };
//
//   QN_BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//     QN_ON_WM_PAINT()
//     QN_ON_MESSAGE(WM_USER + 20, OnScan)
//   QN_END_MESSAGE_MAP()
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>

class CWnd;

// Calls one handler with the message's raw parameters; returns the
// window procedure's result.
using MessageThunk = LRESULT (*)(CWnd* self, WPARAM wParam, LPARAM lParam);

struct MessageEntry {
  UINT message;  // 0 ends a table
  UINT code;     // WM_COMMAND: notification code; else 0
  UINT id;       // WM_COMMAND: control or command id; else 0
  MessageThunk thunk;
};

struct MessageMap {
  const MessageMap* (*base)();  // null for CWnd's own table
  const MessageEntry* entries;  // ended by an entry with message 0
};

namespace qn_msg {

template <class F>
struct MemberOf;
template <class C, class R, class... A>
struct MemberOf<R (C::*)(A...)> {
  using type = C;
};

template <auto F>
using ClassOf = typename MemberOf<decltype(F)>::type;

// void OnX()
template <auto F>
LRESULT CallVoid(CWnd* w, WPARAM, LPARAM) {
  (static_cast<ClassOf<F>*>(w)->*F)();
  return 0;
}
// LRESULT OnX(WPARAM, LPARAM)
template <auto F>
LRESULT CallRaw(CWnd* w, WPARAM wParam, LPARAM lParam) {
  return (static_cast<ClassOf<F>*>(w)->*F)(wParam, lParam);
}
// void OnSysCommand(UINT nID, LPARAM lParam)
template <auto F>
LRESULT CallSysCommand(CWnd* w, WPARAM wParam, LPARAM lParam) {
  (static_cast<ClassOf<F>*>(w)->*F)(static_cast<UINT>(wParam), lParam);
  return 0;
}
// void OnSize(UINT nType, int cx, int cy)
template <auto F>
LRESULT CallSize(CWnd* w, WPARAM wParam, LPARAM lParam) {
  (static_cast<ClassOf<F>*>(w)->*F)(static_cast<UINT>(wParam), static_cast<int>(static_cast<short>(LOWORD(lParam))),
                                    static_cast<int>(static_cast<short>(HIWORD(lParam))));
  return 0;
}
// HCURSOR OnQueryDragIcon()
template <auto F>
LRESULT CallQueryDragIcon(CWnd* w, WPARAM, LPARAM) {
  return reinterpret_cast<LRESULT>((static_cast<ClassOf<F>*>(w)->*F)());
}
// void OnTimer(UINT_PTR nIDEvent)
template <auto F>
LRESULT CallTimer(CWnd* w, WPARAM wParam, LPARAM) {
  (static_cast<ClassOf<F>*>(w)->*F)(static_cast<UINT_PTR>(wParam));
  return 0;
}

}  // namespace qn_msg

#define QN_DECLARE_MESSAGE_MAP()                    \
 public:                                            \
  static const MessageMap* ThisMessageMap();        \
  const MessageMap* GetMessageMap() const override; \
                                                    \
 private:

#define QN_BEGIN_MESSAGE_MAP(theClass, baseClass)                                 \
  const MessageMap* theClass::GetMessageMap() const { return ThisMessageMap(); } \
  const MessageMap* theClass::ThisMessageMap() {                                  \
    using ThisClass [[maybe_unused]] = theClass;                                  \
    using TheBaseClass = baseClass;                                               \
    static const MessageEntry entries[] = {
#define QN_END_MESSAGE_MAP()                                             \
  { 0, 0, 0, nullptr }                                                   \
  }                                                                      \
  ;                                                                      \
  static const MessageMap map = {&TheBaseClass::ThisMessageMap, entries}; \
  return &map;                                                           \
  }

#define QN_ON_MESSAGE(msg, fn) {static_cast<UINT>(msg), 0, 0, &qn_msg::CallRaw<&ThisClass::fn>},
#define QN_ON_WM_PAINT() {WM_PAINT, 0, 0, &qn_msg::CallVoid<&ThisClass::OnPaint>},
#define QN_ON_WM_DESTROY() {WM_DESTROY, 0, 0, &qn_msg::CallVoid<&ThisClass::OnDestroy>},
#define QN_ON_WM_SYSCOMMAND() {WM_SYSCOMMAND, 0, 0, &qn_msg::CallSysCommand<&ThisClass::OnSysCommand>},
#define QN_ON_WM_SIZE() {WM_SIZE, 0, 0, &qn_msg::CallSize<&ThisClass::OnSize>},
#define QN_ON_WM_QUERYDRAGICON() {WM_QUERYDRAGICON, 0, 0, &qn_msg::CallQueryDragIcon<&ThisClass::OnQueryDragIcon>},
#define QN_ON_WM_TIMER() {WM_TIMER, 0, 0, &qn_msg::CallTimer<&ThisClass::OnTimer>},
// WM_COMMAND with a given notification code from a given control.
#define QN_ON_CONTROL(code, id, fn) {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), &qn_msg::CallVoid<&ThisClass::fn>},
#define QN_ON_EN_CHANGE(id, fn) QN_ON_CONTROL(EN_CHANGE, id, fn)
#define QN_ON_BN_CLICKED(id, fn) QN_ON_CONTROL(BN_CLICKED, id, fn)
#define QN_ON_COMMAND(id, fn) QN_ON_CONTROL(0, id, fn)
