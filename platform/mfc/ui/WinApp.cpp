/*
 * Keeps the pointer to the application object, which the constructor sets and the free functions
 * read, and runs the program from start to exit. AfxWinMain stores the instance in that object,
 * calls InitInstance, pumps messages only if it returned true, and returns what ExitInstance
 * gives.
 */
#include "WinApp.h"

#include <atomic>

namespace {
CWinApp* g_app = nullptr;
std::atomic<AfxMessageBoxFunction> g_boxFunction{nullptr};

CString ModuleBaseName() {
  char path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // GetModuleFileNameA returns the buffer size when the path did not fit, so a full buffer counts
  // as no name instead of a cut one.
  CString name(path, static_cast<int>(n < sizeof path ? n : 0));
  int slash = -1;
  for (int i = 0; i < name.GetLength(); ++i) {
    if (name.GetAt(i) == '\\' || name.GetAt(i) == '/') slash = i;
  }
  name = name.Mid(slash + 1);
  int dot = -1;
  for (int i = 0; i < name.GetLength(); ++i) {
    if (name.GetAt(i) == '.') dot = i;
  }
  // A dot at position 0 does not start an extension: "app.exe" gives "app", while ".exe" stays
  // whole.
  return dot > 0 ? name.Left(dot) : name;
}
}  // namespace

CWinApp::CWinApp(const char* appName) {
  g_app = this;
  m_hInstance = GetModuleHandleA(nullptr);
  m_appName = appName ? CString(appName) : ModuleBaseName();
}

CWinApp::~CWinApp() {
  // A later application object may have taken the place of this one; its pointer must then stay.
  if (g_app == this) g_app = nullptr;
}

HICON CWinApp::LoadIcon(UINT id) const { return ::LoadIconA(m_hInstance, MAKEINTRESOURCEA(id)); }

CWinApp* AfxGetApp() { return g_app; }

CString AfxLoadString(UINT id) {
  char text[1024] = {};
  const int n = LoadStringA(AfxGetInstanceHandle(), id, text, sizeof text);
  return n > 0 ? CString(text, n) : CString();
}

HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : GetModuleHandleA(nullptr); }

const char* AfxGetAppName() { return g_app ? g_app->m_appName.GetString() : ""; }

int AfxMessageBox(const char* text, UINT type) {
  // Loaded once, so the test and the call use the same pointer even if another thread replaces it
  // in between.
  const AfxMessageBoxFunction fn = g_boxFunction.load();
  if (fn) return fn(nullptr, text, AfxGetAppName(), type);
  return MessageBoxA(nullptr, text, AfxGetAppName(), type);
}

void AfxSetMessageBoxFunction(AfxMessageBoxFunction fn) { g_boxFunction.store(fn); }

int AfxWinMain(HINSTANCE instance) {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  app->m_hInstance = instance;
  if (app->InitInstance()) {
    // A program that keeps running after InitInstance has no loop here to
    // run; dialog applications never take this road.
    MSG msg;
    // GetMessageA returns 0 for WM_QUIT and -1 on failure; both end the loop.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return app->ExitInstance();
}
