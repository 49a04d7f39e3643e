// Modal dialog from a resource template. DoModal creates the dialog and
// runs a message loop of its own, so PreTranslateMessage sees every message
// for the dialog and its controls before the dialog manager does; it ends
// when EndDialog is called (OnOK / OnCancel by default, the close button
// and Escape arrive as IDCANCEL), then destroys the window.
#pragma once

#include "Wnd.h"

class CDialog : public CWnd {
 public:
  // No parent: the application's main window, if there is one.
  explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_templateId(templateId), m_parent(parent) {}
  ~CDialog() override = default;

  static const MessageMap* ThisMessageMap();
  const MessageMap* GetMessageMap() const override;

  // Creates the dialog, runs it until EndDialog and destroys the window;
  // returns EndDialog's value, or -1 when the dialog could not be created.
  virtual INT_PTR DoModal();
  void EndDialog(int result);

  // Keyboard and mouse messages go to the dialog manager (tab, focus,
  // default buttons); everything else is dispatched as it is.
  BOOL PreTranslateMessage(MSG* pMsg) override;

  virtual BOOL OnInitDialog() { return TRUE; }
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }

 protected:
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnCommandFallback(WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override { m_inModal = false; }  // destroyed from elsewhere

 private:
  static LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam);
  static INT_PTR CALLBACK NoDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
  bool IsOwnMessage(const MSG& msg) const;

  UINT m_templateId;
  CWnd* m_parent;
  bool m_inModal = false;
  INT_PTR m_result = -1;
};
