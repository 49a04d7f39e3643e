// stationctl.exe: drives a running station window from outside, the way an
// operator would, for the demo and the tests (run in the station's Wine
// prefix and display):
//   stationctl close        posts WM_CLOSE to the station's main dialog
//   stationctl keys         posts Enter and Escape key presses to it
//   stationctl about        opens the about box from the system menu item,
//                           prints its caption, closes it with its OK button
//   stationctl box SECONDS [CAPTION [ok|yes|no|none]]
//                           waits for a message box with that caption
//                           (default "Quarnet"), prints its text and
//                           presses the button (default OK; none: leaves
//                           the box open)
//   stationctl field        prints the text of the scanner field
//   stationctl counts       prints "handles N threads N gdi N user N" of the
//                           station ("gdi N dcs N" where the DCs are
//                           counted apart, "windows N" instead of "user N"
//                           where the system does not count USER objects)
//   stationctl focus        prints the id of the control that has the
//                           keyboard focus in the station's window thread
//                           ("none" when no window of it has the focus)
// Exit code 0 when done, 1 when the window was not found in time, 3 when
// the station's process could not be counted.
#include "ProcessCounts.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kImeiEditId = 1001;
constexpr int kBoxTextId = 0xFFFF;
constexpr UINT kAboutCommand = 0x10;

struct Search {
  bool wantBox;
  const char* caption;
  HWND found;
};

bool IsDialog(HWND w) {
  char cls[64] = {};
  GetClassNameA(w, cls, sizeof cls);
  return std::strcmp(cls, "#32770") == 0;
}

BOOL CALLBACK FindTop(HWND w, LPARAM p) {
  Search* s = reinterpret_cast<Search*>(p);
  if (!IsDialog(w)) return TRUE;
  char title[256] = {};
  GetWindowTextA(w, title, sizeof title);
  if (std::strcmp(title, s->caption) != 0) return TRUE;
  const bool isMain = GetDlgItem(w, kImeiEditId) != nullptr;
  const bool isBox = GetDlgItem(w, kBoxTextId) != nullptr;
  if ((s->wantBox && isBox) || (!s->wantBox && isMain)) {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}

HWND WaitFor(bool box, double seconds, const char* caption = "Quarnet") {
  const DWORD until = GetTickCount() + static_cast<DWORD>(seconds * 1000);
  for (;;) {
    Search s{box, caption, nullptr};
    EnumWindows(FindTop, reinterpret_cast<LPARAM>(&s));
    if (s.found) return s.found;
    if (static_cast<LONG>(GetTickCount() - until) > 0) return nullptr;
    Sleep(100);
  }
}

// The about box: a dialog owned by the station whose caption is not "Quarnet".
struct AboutSearch {
  HWND owner;
  HWND found;
};
BOOL CALLBACK FindAbout(HWND w, LPARAM p) {
  AboutSearch* s = reinterpret_cast<AboutSearch*>(p);
  if (IsDialog(w) && GetWindow(w, GW_OWNER) == s->owner && IsWindowVisible(w)) {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: stationctl close|keys|about|field|focus|counts|box SECONDS [CAPTION [ok|yes|no|none]]\n");
    return 2;
  }
  const std::string cmd = argv[1];
  if (cmd == "box") {
    HWND box = WaitFor(true, argc > 2 ? std::atof(argv[2]) : 30, argc > 3 ? argv[3] : "Quarnet");
    if (!box) return 1;
    const std::string button = argc > 4 ? argv[4] : "ok";
    // A box found while it is being made has no text yet and ignores the
    // button: wait until it shows its text.
    char text[2048] = {};
    for (int i = 0; i < 50; ++i) {
      if (!IsWindow(box)) return 1;
      GetDlgItemTextA(box, kBoxTextId, text, sizeof text);
      if (text[0] && IsWindowVisible(box)) break;
      Sleep(100);
    }
    std::printf("%s", text);
    std::fflush(stdout);
    if (button == "none") return 0;
    PostMessageA(box, WM_COMMAND, button == "yes" ? IDYES : button == "no" ? IDNO : IDOK, 0);
    // Gone before we return, so that the next call cannot find it again.
    for (int i = 0; i < 100 && IsWindow(box); ++i) Sleep(50);
    return IsWindow(box) ? 1 : 0;
  }
  HWND dlg = WaitFor(false, 30);
  if (!dlg) return 1;
  if (cmd == "field") {
    char text[64] = {};
    GetDlgItemTextA(dlg, kImeiEditId, text, sizeof text);
    std::printf("%s", text);
    std::fflush(stdout);
  } else if (cmd == "focus") {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dlg, nullptr), &info)) return 1;
    if (info.hwndFocus)
      std::printf("%d", GetDlgCtrlID(info.hwndFocus));
    else
      std::printf("none");
    std::fflush(stdout);
  } else if (cmd == "counts") {
    DWORD pid = 0;
    GetWindowThreadProcessId(dlg, &pid);
    ProcessCounts c;
    if (!CountProcess(pid, &c)) return 3;
    std::printf("handles %lu threads %lu gdi %lu", c.handles, c.threads, c.gdi);
    if (c.dcsApart) std::printf(" dcs %lu", c.dcs);
    std::printf(" %s %lu", c.userIsWindows ? "windows" : "user", c.user);
    std::fflush(stdout);
  } else if (cmd == "close") {
    PostMessageA(dlg, WM_CLOSE, 0, 0);
  } else if (cmd == "keys") {
    for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
      PostMessageA(dlg, WM_KEYDOWN, key, 1);
      PostMessageA(dlg, WM_KEYUP, key, 0xC0000001);
    }
  } else if (cmd == "about") {
    PostMessageA(dlg, WM_SYSCOMMAND, kAboutCommand, 0);
    AboutSearch s{dlg, nullptr};
    for (int i = 0; i < 100 && !s.found; ++i) {
      Sleep(100);
      EnumWindows(FindAbout, reinterpret_cast<LPARAM>(&s));
    }
    if (!s.found) return 1;
    wchar_t title[256] = {};
    GetWindowTextW(s.found, title, 256);
    char utf8[768] = {};
    WideCharToMultiByte(CP_UTF8, 0, title, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::printf("%s", utf8);
    std::fflush(stdout);
    PostMessageA(s.found, WM_COMMAND, IDOK, 0);
    for (int i = 0; i < 100 && IsWindow(s.found); ++i) Sleep(100);
    if (IsWindow(s.found)) return 1;
  } else {
    return 2;
  }
  return 0;
}
