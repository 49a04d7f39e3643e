// The station's main dialog: start-up, the timer-driven port scan, the
// progress and repaint messages of the workers and the transport, the
// hidden scanner field, and the full-screen display.
#pragma once

#include "MfcUi.h"

#include <memory>

class CFastbootDlg : public CDialog {
 public:
  CFastbootDlg();
  ~CFastbootDlg() override;

  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnInitDialog() override;
  void OnOK() override { CDialog::OnOK(); }
  void OnCancel() override { CDialog::OnCancel(); }

 protected:
  void OnSysCommand(UINT nID, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnSize(UINT nType, int cx, int cy);
  void OnDestroy();
  LRESULT OnScanPorts(WPARAM wParam, LPARAM lParam);
  LRESULT OnRepaintCell(WPARAM wParam, LPARAM lParam);
  LRESULT OnProgress(WPARAM wParam, LPARAM lParam);
  LRESULT OnClearImei(WPARAM wParam, LPARAM lParam);
  void OnImeiChange();

  void LayoutCells();
  void DrawHeader();
  void DrawPortCell(int index);

 private:
  // Shows `text` in the standard box and ends the process with exit code 1.
  [[noreturn]] void StopStartup(const char* text);
  void RepaintArea(const CRect& area);
  static void CALLBACK TimerProc(HWND hwnd, UINT, UINT_PTR, DWORD);

  HMODULE m_hAdbWinApi = nullptr;
  CBrush m_brush;
  CFont m_font;
  std::unique_ptr<CRect[]> m_cells;  // the 16 cell rectangles
  CRect m_header;
  int m_width = 0;
  int m_height = 0;
  CString Project = "Project";
  bool ImeiComplete = false;
  HICON m_hIcon = nullptr;
  CEdit m_imeiEdit;

  QN_DECLARE_MESSAGE_MAP()
};
