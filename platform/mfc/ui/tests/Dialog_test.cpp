// The dialog machinery under Wine: dispatch through the message maps,
// the own modal loop with PreTranslateMessage, default processing,
// EndDialog, nested modal dialogs and the standard message box.
#include "MfcUi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Private messages that carry the probe dialog from stage to stage. They are posted, so each stage
// starts from a message loop and not inside the handler that asked for it.
constexpr UINT kStep = WM_USER + 20;
constexpr UINT kClose = WM_USER + 21;
constexpr UINT kTick = WM_USER + 22;

// Supplies the message box caption and the instance that string resources load from. Step 3 also
// sets its main window for the dialog without a parent.
CWinApp theApp("LayerTest");

// Nested dialog that ends itself: it notes whether its owner is enabled, then posts an IDOK
// command. Its own map is empty, so the command is left to the base class, and DoModal is expected
// to return IDOK.
class CInnerDlg : public CDialog {
 public:
  explicit CInnerDlg(CWnd* parent) : CDialog(201, parent) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    HWND owner = GetWindow(m_hWnd, GW_OWNER);
    // Also true when there is no owner, so false shows both that an owner exists and that it was
    // disabled.
    parentEnabledDuringModal = !owner || ::IsWindowEnabled(owner) != FALSE;
    PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return TRUE;
  }
  bool parentEnabledDuringModal = true;
  QN_DECLARE_MESSAGE_MAP()
};

QN_BEGIN_MESSAGE_MAP(CInnerDlg, CDialog)
QN_END_MESSAGE_MAP()

class CProbeDlg : public CDialog {
 public:
  // Template 200 has to contain an edit control with id 1001, which OnInitDialog wraps and the
  // message map watches for changes.
  CProbeDlg() : CDialog(200) {}
  std::vector<std::string> log;
  // Has two effects: true stops Return and Escape and makes OnClose end with 42; false lets the
  // keys through and makes OnClose send the system close command.
  bool swallowKeys = true;
  INT_PTR innerResult = 0;
  bool innerSawParentDisabled = false;
  bool parentEnabledAfterInner = false;
  bool unparentedSawOwnerDisabled = false;
  HWND editAtInit = nullptr;
  CEdit edit;

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    log.push_back("init");
    edit.AttachDlgItem(*this, 1001);
    editAtInit = edit.GetSafeHwnd();
    PostMessage(kStep, 1, 0);
    return TRUE;
  }

  BOOL PreTranslateMessage(MSG* pMsg) override {
    // Stopped before the dialog manager can turn Escape into IDCANCEL, which would end the dialog
    // during step 1.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE) && swallowKeys) {
      log.push_back(pMsg->wParam == VK_RETURN ? "swallow-return" : "swallow-escape");
      return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
  }

  void OnSize(UINT type, int, int) {
    // The zeros have no effect: the base handler ignores its arguments and runs default processing
    // with the original message's parameters.
    CDialog::OnSize(type, 0, 0);
    // Size messages in a row collapse into one entry, so the expected log does not depend on how
    // many the system sends.
    if (log.empty() || log.back() != "size") log.push_back("size");
  }

  LRESULT OnStep(WPARAM step, LPARAM) {
    log.push_back("step" + std::to_string(step));
    switch (step) {
      case 1:
        // Keys go through the loop: they reach PreTranslateMessage first.
        ::PostMessageA(m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
        ::PostMessageA(m_hWnd, WM_KEYDOWN, VK_RETURN, 0);
        // Queued behind the two keys, so both are logged before step 2.
        PostMessage(kStep, 2, 0);
        break;
      case 2:
        // The edit control sends its change notification during this call, so "change:12345" is
        // logged before step 3 is even posted.
        edit.SetWindowText("12345");
        PostMessage(kStep, 3, 0);
        break;
      case 3: {
        CInnerDlg inner(this);
        innerResult = inner.DoModal();
        // The inner object outlives its window, so what it noted at initialisation can still be
        // read here.
        innerSawParentDisabled = !inner.parentEnabledDuringModal;
        parentEnabledAfterInner = ::IsWindowEnabled(m_hWnd) != FALSE;
        // Without a parent: owned by the application's main window.
        theApp.m_pMainWnd = this;
        CInnerDlg unparented(nullptr);
        unparented.DoModal();
        // The application object outlives this dialog, so the pointer must not stay behind.
        theApp.m_pMainWnd = nullptr;
        unparentedSawOwnerDisabled = !unparented.parentEnabledDuringModal;
        // A timer with a callback bypasses the message map: dispatch calls TimerProc, which stops
        // the timer after one tick and posts kTick to get back to the object.
        SetTimer(7, 10, &CProbeDlg::TimerProc);
        break;
      }
      default:
        break;
    }
    return 0;
  }

  static void CALLBACK TimerProc(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(hwnd, id);
    ::PostMessageA(hwnd, kTick, 0, 0);
  }

  LRESULT OnTick(WPARAM, LPARAM) {
    log.push_back("tick");
    PostMessage(kClose, 0, 0);
    return 0;
  }

  void OnEditChange() {
    CString text;
    edit.GetWindowText(text);
    log.push_back("change:" + text.str());
  }

  LRESULT OnClose(WPARAM, LPARAM) {
    // Close through the system menu's command, default processing: it
    // arrives as IDCANCEL unless the test wants EndDialog's own value.
    if (swallowKeys) {
      // 42 is neither IDOK nor IDCANCEL, so the test can tell that DoModal returned this very
      // value.
      EndDialog(42);
    } else {
      // Sent through the window procedure, so OnSysCommand logs it and default processing turns it
      // into the cancel command.
      SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    return 0;
  }

  void OnSysCommand(UINT id, LPARAM lParam) {
    log.push_back("syscommand");
    // Without the base call the close command would end here and the dialog would stay open.
    CDialog::OnSysCommand(id, lParam);
  }

  void OnDestroy() {
    log.push_back("destroy");
    CDialog::OnDestroy();
  }

  QN_DECLARE_MESSAGE_MAP()
};

QN_BEGIN_MESSAGE_MAP(CProbeDlg, CDialog)
QN_ON_WM_SIZE()
QN_ON_WM_SYSCOMMAND()
QN_ON_WM_DESTROY()
QN_ON_MESSAGE(kStep, OnStep)
QN_ON_MESSAGE(kTick, OnTick)
QN_ON_MESSAGE(kClose, OnClose)
QN_ON_EN_CHANGE(1001, OnEditChange)
QN_END_MESSAGE_MAP()

}  // namespace

TEST(Dialog, RunsHandlersInOrderAndEndsWithEndDialogsValue) {
  CProbeDlg dlg;
  EXPECT_EQ(dlg.DoModal(), 42);
  // "size" comes before "init" because messages are routed to the object before WM_INITDIALOG
  // arrives. The two nested dialogs run between "step3" and "tick" and write nothing to this log.
  const std::vector<std::string> expected = {"size",           "init",  "step1",         "swallow-escape",
                                             "swallow-return", "step2", "change:12345",  "step3",
                                             "tick",           "destroy"};
  EXPECT_EQ(dlg.log, expected);
  EXPECT_NE(dlg.editAtInit, nullptr);
  EXPECT_EQ(dlg.innerResult, IDOK);
  EXPECT_TRUE(dlg.innerSawParentDisabled);
  EXPECT_TRUE(dlg.parentEnabledAfterInner);
  EXPECT_TRUE(dlg.unparentedSawOwnerDisabled);
  // WM_NCDESTROY clears the handle, so null shows that the window is gone and unlinked.
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST(Dialog, KeysNotSwallowedReachTheDialogManagerAndCloseAsCancel) {
  CProbeDlg dlg;
  dlg.swallowKeys = false;
  // Escape is the dialog manager's IDCANCEL: the dialog ends at step 1.
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // An ASSERT, because the next check reads entry 2 and must not run on a shorter log.
  ASSERT_GE(dlg.log.size(), 3u);
  EXPECT_EQ(dlg.log[2], "step1");
  EXPECT_EQ(dlg.log.back(), "destroy");
}

TEST(Dialog, SystemCloseGoesThroughDefaultProcessingToCancel) {
  // Without keys posted, step 1 would close with Escape; drive the close
  // command directly.
  class CCloseDlg : public CProbeDlg {
   public:
    BOOL OnInitDialog() override {
      // Calls CDialog's version and not CProbeDlg's, so there is no "init" entry and no kStep. The
      // inherited message map still applies, which is how kClose reaches OnClose.
      CDialog::OnInitDialog();
      swallowKeys = false;
      PostMessage(kClose, 0, 0);
      return TRUE;
    }
  } dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"size", "syscommand", "destroy"}));
}

TEST(Dialog, MissingTemplateGivesMinusOne) {
  class CNoTemplate : public CDialog {
   public:
    CNoTemplate() : CDialog(999) {}
  } dlg;
  EXPECT_EQ(dlg.DoModal(), -1);
}

TEST(WinApp, StandardBoxCarriesTheApplicationName) {
  // Static because only a lambda without captures converts to the plain function pointer, and such
  // a lambda cannot use ordinary locals.
  static std::string caption, text;
  AfxSetMessageBoxFunction([](HWND owner, const char* t, const char* c, UINT type) -> int {
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(type, static_cast<UINT>(MB_OK));
    caption = c;
    text = t;
    return IDOK;
  });
  EXPECT_EQ(AfxMessageBox("Init device list failed!"), IDOK);
  // The replacement holds for the whole process, so it is removed before other tests run.
  AfxSetMessageBoxFunction(nullptr);
  EXPECT_EQ(caption, "LayerTest");
  EXPECT_EQ(text, "Init device list failed!");
  EXPECT_EQ(AfxGetApp(), &theApp);
}

TEST(WinApp, StringResources) {
  EXPECT_STREQ(AfxLoadString(300), "Layer test string");
  // An id without a resource gives an empty string.
  EXPECT_TRUE(AfxLoadString(301).IsEmpty());
}
