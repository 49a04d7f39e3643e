// Application object of the class-library layer. The program defines one
// global object of a class derived from CWinApp; the layer's WinMain
// finds it, calls its InitInstance and ends the process with the result of
// ExitInstance (0 by default) once InitInstance returns false. There is no
// message loop of the application itself: a dialog application runs its
// main dialog modally inside InitInstance.
#pragma once

#include "Wnd.h"

class CWinApp {
 public:
  // `appName` null: the program file's name without folder and extension.
  explicit CWinApp(const char* appName = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance() { return FALSE; }
  virtual int ExitInstance() { return 0; }

  HICON LoadIcon(UINT id) const;

  HINSTANCE m_hInstance = nullptr;
  CWnd* m_pMainWnd = nullptr;
  CString m_appName;  // caption of the standard message box
};

CWinApp* AfxGetApp();
// String resource `id` of the program (empty when there is none).
CString AfxLoadString(UINT id);
HINSTANCE AfxGetInstanceHandle();
const char* AfxGetAppName();

// The standard message box: the application's name as caption, no owner
// window (it may be raised on any thread). Returns the button pressed.
int AfxMessageBox(const char* text, UINT type = MB_OK);

// Replaces the function that shows the standard box (null restores
// MessageBoxA); test builds script the answers with it.
using AfxMessageBoxFunction = int (*)(HWND owner, const char* text, const char* caption, UINT type);
void AfxSetMessageBoxFunction(AfxMessageBoxFunction fn);

// The body of the layer's WinMain, for programs that bring their own entry.
int AfxWinMain(HINSTANCE instance);
