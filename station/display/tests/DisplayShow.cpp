// A small station-like program for the screenshot test: the main dialog
// template, laid over the screen, with 16 cells in the five states, drawn
// by the station's display code through the class-library layer.
//   station_display_show READY-FILE QUIT-FILE
// After the first paint and one cell repaint it writes READY-FILE ("x y w h":
// the client area's screen origin and the screen size), then ends when
// QUIT-FILE appears (or after two minutes, exit code 3).
#include "StationPainter.h"
#include "resource.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The same numbers as WM_SCAN_PORTS and WM_REPAINT_CELL in StationMessages.h, but here the first
// one only drives the phases of the test.
constexpr UINT kTick = WM_USER + 20;
constexpr UINT kRepaintCell = WM_USER + 21;
constexpr UINT_PTR kTimerId = 2;

struct ShowCell {
  int state, port, percent;
};

// The dialog runs the whole show from timer ticks. OnInitDialog builds the layout and the 16
// cells, OnPaint counts its full paints, and OnTick waits for the first of them, repaints cell 5,
// writes the ready file and then polls for the quit file.
class CShowDlg : public CDialog {
 public:
  CShowDlg(const char* readyFile, const char* quitFile)
      : CDialog(IDD_FASTBOOT_DIALOG), m_readyFile(readyFile), m_quitFile(quitFile) {
    m_icon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
  }

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // FALSE asks for the window's own copy of the system menu, which may be changed; TRUE would
    // reset it to the default.
    if (HMENU menu = GetSystemMenu(FALSE)) {
      char text[128] = {};
      if (LoadStringA(AfxGetInstanceHandle(), IDS_ABOUTBOX, text, sizeof text) > 0) {
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING, IDM_ABOUTBOX, text);
      }
    }
    SetIcon(m_icon, TRUE);
    SetIcon(m_icon, FALSE);
    // m_height and m_width are set in OnSize, which must therefore have run while the dialog was
    // being created; with both still 0 the layout would have no area.
    station::CreateStationFont(m_font, m_height);
    station::CreateStationBrush(m_brush);
    station::LayoutStationWindow(*this, m_width, m_height, &m_header, m_cells);
    // Ports as the numbering gives them: first listed hub from 17, root ports from 1.
    for (int i = 0; i < station::kCellCount; ++i) {
      static const int states[] = {station::kCellReady, station::kCellDownload, station::kCellSuccess,
                                   station::kCellFail, station::kCellEmpty};
      const int state = states[i % 5];
      // For example, cell 1 is DOWNLOAD at port 18 with 42 percent, and cell 4 is EMPTY with port
      // -1.
      m_show[i] = {state, state == station::kCellEmpty ? -1 : 17 + i, state == station::kCellDownload ? 42 : 0};
    }
    // The loop gives cell 5 the same values (5 % 5 = 0 is READY, 17 + 5 = 22); OnTick later
    // replaces them.
    m_show[5] = {station::kCellReady, 22, 0};  // turns to DOWNLOAD after the first paint
    m_edit.AttachDlgItem(*this, IDC_IMEI_EDIT);
    m_edit.EnableWindow(FALSE);
    // With a callback given, the message loop calls TimerProc instead of passing WM_TIMER to the
    // window, about ten times a second.
    SetTimer(kTimerId, 100, &CShowDlg::TimerProc);
    return TRUE;
  }

  BOOL PreTranslateMessage(MSG* pMsg) override {
    // Stopped here because the default dialog handling turns Enter into IDOK and Escape into
    // IDCANCEL, and either would close the dialog.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
  }

  int exitCode = 0;

 private:
  // Static because Windows calls it without an object; the window handle is the way back, and the
  // posted message reaches OnTick.
  static void CALLBACK TimerProc(HWND hwnd, UINT, UINT_PTR, DWORD) { ::PostMessageA(hwnd, kTick, 0, 0); }

  void OnSysCommand(UINT id, LPARAM lParam) {
    // Windows uses the low four bits of a system command id itself, so they are masked off before
    // comparing.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
      CDialog about(IDD_ABOUTBOX, this);
      about.DoModal();
    } else {
      CDialog::OnSysCommand(id, lParam);
    }
  }

  void OnPaint() {
    if (IsIconic()) {
      station::PaintMinimisedIcon(*this, m_icon);
      return;
    }
    // The default handling completes the WM_PAINT cycle first; the areas are then drawn over it
    // through their own client device contexts.
    CDialog::OnPaint();
    station::PaintHeaderArea(*this, m_header, m_font, m_brush,
                             station::DescribeHeader("Project", false, false, false, ""));
    for (int i = 0; i < station::kCellCount; ++i) DrawPortCell(i);
    // OnTick does not start the run while this is 0; a paint of the minimised window returns
    // earlier and is not counted.
    ++m_paints;
  }

  void DrawPortCell(int i) {
    if (i < 0 || i >= station::kCellCount) return;
    station::PaintCellArea(*this, m_cells[i], m_font, m_brush, m_show[i].state, m_show[i].port, m_show[i].percent);
  }

  HCURSOR OnQueryDragIcon() { return static_cast<HCURSOR>(m_icon); }

  void OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // Takes the desktop's size, not the client size in cx and cy, because the layout covers the
    // whole screen.
    station::GetScreenSize(&m_width, &m_height);
  }

  LRESULT OnRepaintCell(WPARAM, LPARAM cell) {
    // Checked at full LPARAM width before the cast to int, so a large value cannot be narrowed
    // into the valid range.
    if (cell >= 0 && cell < station::kCellCount) {
      InvalidateRect(m_cells[cell], FALSE);
      // Runs the pending WM_PAINT at once, so the DrawPortCell after it has the last word and the
      // cell is up to date when the handler returns.
      UpdateWindow();
      DrawPortCell(static_cast<int>(cell));
    }
    return 0;
  }

  LRESULT OnTick(WPARAM, LPARAM) {
    ++m_ticks;
    // 1200 ticks of 100 ms are the two minutes after which the program gives up.
    if (m_ticks > 1200) {
      exitCode = 3;
      EndDialog(3);
      return 0;
    }
    // The two keys are posted, not sent, because only messages taken from the queue by the message
    // loop pass through PreTranslateMessage.
    if (m_paints > 0 && m_phase == 0) {
      // Escape and Enter must not close the station.
      ::PostMessageA(m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
      ::PostMessageA(m_hWnd, WM_KEYDOWN, VK_RETURN, 0);
      m_show[5] = {station::kCellDownload, 22, 7};
      // Sent, so the cell has been redrawn before the phase moves on and the ready file can be
      // written.
      SendMessage(kRepaintCell, 0, 5);
      m_phase = 1;
    } else if (m_phase == 1) {
      POINT origin{0, 0};
      ClientToScreen(m_hWnd, &origin);
      if (FILE* f = std::fopen(m_readyFile, "w")) {
        std::fprintf(f, "%ld %ld %d %d\n", static_cast<long>(origin.x), static_cast<long>(origin.y), m_width,
                     m_height);
        std::fclose(f);
      }
      m_phase = 2;
    } else if (m_phase == 2) {
      // Opening for reading serves only as a test that the file exists; its content is not read.
      if (FILE* f = std::fopen(m_quitFile, "r")) {
        std::fclose(f);
        EndDialog(IDOK);
      }
    }
    return 0;
  }

  void OnDestroy() {
    CDialog::OnDestroy();
    KillTimer(kTimerId);
    m_font.DeleteObject();
    m_brush.DeleteObject();
  }

  // Both paths point into the program's argument list, which outlives the dialog, so they are
  // neither copied nor freed.
  const char* m_readyFile;
  const char* m_quitFile;
  HICON m_icon = nullptr;
  CFont m_font;
  CBrush m_brush;
  CRect m_header;
  CRect m_cells[station::kCellCount];
  int m_width = 0, m_height = 0;
  ShowCell m_show[station::kCellCount] = {};
  CEdit m_edit;
  int m_paints = 0, m_ticks = 0, m_phase = 0;

  QN_DECLARE_MESSAGE_MAP()
};

QN_BEGIN_MESSAGE_MAP(CShowDlg, CDialog)
QN_ON_WM_SYSCOMMAND()
QN_ON_WM_PAINT()
QN_ON_WM_QUERYDRAGICON()
QN_ON_WM_SIZE()
QN_ON_WM_DESTROY()
QN_ON_MESSAGE(kTick, OnTick)
QN_ON_MESSAGE(kRepaintCell, OnRepaintCell)
QN_END_MESSAGE_MAP()

class CShowApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    if (__argc < 3) {
      m_exit = 2;
      return FALSE;
    }
    CShowDlg dlg(__argv[1], __argv[2]);
    m_pMainWnd = &dlg;
    const INT_PTR r = dlg.DoModal();
    m_pMainWnd = nullptr;
    // Exit code 0 means the quit file was seen and 3 the time limit; 4 stands for any other end,
    // such as a dialog that could not be created.
    m_exit = r == IDOK ? 0 : (dlg.exitCode ? dlg.exitCode : 4);
    // FALSE ends the program without entering the main message loop, since the modal dialog has
    // already run its own; ExitInstance then supplies the exit code.
    return FALSE;
  }
  int ExitInstance() override { return m_exit; }

 private:
  int m_exit = 0;
};

CShowApp theApp;

}  // namespace
