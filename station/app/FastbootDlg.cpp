#include "FastbootDlg.h"

#include "AboutDlg.h"
#include "AdbApi.h"
#include "AdbWinApiFile.h"
#include "DeviceList.h"
#include "Diagnostics.h"
#include "FlashWorker.h"
#include "HubPorts.h"
#include "MesClient.h"
#include "MesConfig.h"
#include "Package.h"
#include "PortNumberingHook.h"
#include "PortSlots.h"
#include "ScannedImei.h"
#include "StationMessages.h"
#include "StationPainter.h"
#include "StationProgress.h"
#include "resource.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr UINT_PTR kScanTimerId = 2;
constexpr UINT kScanPeriodMs = 1000;
// How long the closing window waits for its workers to stop.
constexpr DWORD kWorkerStopWaitMs = 5000;

// The window the workers and the transport report to; lives as long as the
// process, since a worker may still send after the dialog has gone (the
// send then fails harmlessly on the dead window).
station::WindowMessageSink* g_sink = nullptr;

// Starts slot `slot`'s worker; the station keeps no handle and never waits.
bool StartFlashWorker(int slot) {
  HANDLE worker = CreateThread(nullptr, 0, station::FlashWorker, reinterpret_cast<LPVOID>(static_cast<INT_PTR>(slot)),
                               0, nullptr);
  if (!worker) return false;
  CloseHandle(worker);
  return true;
}

bool AnyWorkerRunning() {
  for (int i = 0; i < station::kSlotCount; ++i) {
    if (station::IsSlotWorkerRunning(i)) return true;
  }
  return false;
}

// Asks the workers to stop and waits up to `ms` for them. Workers send to
// this thread synchronously, so the wait handles sent messages meanwhile.
void StopWorkers(DWORD ms) {
  station::RequestWorkersStop();
  const DWORD start = GetTickCount();
  while (AnyWorkerRunning() && GetTickCount() - start < ms) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_SENDMESSAGE);
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

}  // namespace

CFastbootDlg::CFastbootDlg() : CDialog(IDD_FASTBOOT_DIALOG), m_cells(new CRect[station::kCellCount]) {
  m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
}

CFastbootDlg::~CFastbootDlg() = default;

QN_BEGIN_MESSAGE_MAP(CFastbootDlg, CDialog)
QN_ON_WM_SYSCOMMAND()
QN_ON_WM_PAINT()
QN_ON_WM_QUERYDRAGICON()
QN_ON_WM_SIZE()
QN_ON_WM_DESTROY()
QN_ON_MESSAGE(station::WM_SCAN_PORTS, OnScanPorts)
QN_ON_MESSAGE(station::WM_REPAINT_CELL, OnRepaintCell)
QN_ON_MESSAGE(station::WM_PROGRESS, OnProgress)
QN_ON_MESSAGE(station::WM_CLEAR_IMEI, OnClearImei)
QN_ON_EN_CHANGE(IDC_IMEI_EDIT, OnImeiChange)
QN_END_MESSAGE_MAP()

BOOL CFastbootDlg::PreTranslateMessage(MSG* pMsg) {
  // Neither key may close the station or reach the scanner field (a
  // scanner ends each code with Enter).
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) return TRUE;
  return CDialog::PreTranslateMessage(pMsg);
}

void CFastbootDlg::StopStartup(const char* text) {
  AfxMessageBox(text, MB_OK);
  ExitProcess(1);
}

BOOL CFastbootDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  if (HMENU menu = GetSystemMenu(FALSE)) {
    const CString about = AfxLoadString(IDS_ABOUTBOX);
    if (!about.IsEmpty()) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuA(menu, MF_STRING, IDM_ABOUTBOX, about.GetString());
    }
  }
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  station::CreateStationFont(m_font, m_height);
  station::CreateStationBrush(m_brush);
  LayoutCells();

  // The package appended to the program's own file.
  char self[MAX_PATH] = {};
  const DWORD selfLength = GetModuleFileNameA(nullptr, self, sizeof self);
  station::PackageContents& package = station::StationPackage();
  if (selfLength == 0 || selfLength >= sizeof self) StopStartup("Open image failed");
  if (const char* text = station::OpenPackage(self, &package)) StopStartup(text);
  if (!package.deviceListData || !station::ParseDeviceList(package.deviceListData, package.deviceListSize)) {
    StopStartup("Init device list failed!");
  }

  // The USB library, written to TEMP and loaded from there.
  if (station::ExtractAdbWinApi(package.libraryData, package.librarySize) != 0) {
    StopStartup("AdbWinApi.dll not find");
  }
  const char* libraryPath = station::AdbWinApiPath();
  station::DebugOut(libraryPath);
  m_hAdbWinApi = LoadLibraryA(libraryPath);
  if (!m_hAdbWinApi) {
    station::DebugOutF("\nthe error code is %d", static_cast<int>(GetLastError()));
    StopStartup("Load AdbWinApi.dll failed");
  }
  // A library without all 12 functions is as unusable as one that does not
  // load: nothing may call through a missing entry.
  if (!station::BindAdbApiFromModule(m_hAdbWinApi)) {
    station::DebugOut("\nAdbWinApi.dll lacks a function");
    StopStartup("Load AdbWinApi.dll failed");
  }

  station::EnumGenericHubs();
  station::InstallPortNumbering();

  station::MesOn = station::LoadMesConfig(".\\MES.ini");
  Project = station::g_mesConfig.Project.c_str();

  m_imeiEdit.AttachDlgItem(*this, IDC_IMEI_EDIT);
  if (station::g_mesConfig.IsScan) {
    m_imeiEdit.SetWindowText("");
    m_imeiEdit.EnableWindow(TRUE);
    m_imeiEdit.SetLimitText(static_cast<UINT>(station::kScannedImeiMax));
    // The field is never shown, and the dialog manager gives its default
    // focus only to a visible control: the scanner's keys must reach it.
    m_imeiEdit.SetFocus();
  } else {
    m_imeiEdit.EnableWindow(FALSE);
  }

  char message[station::kMesMessageSize] = {};
  if (!station::CopyMesUrls(station::g_mesConfig.URLAddress.c_str(), station::g_mesConfig.SecURLAddress.c_str(),
                            message)) {
    const std::string text = std::string("Init MES Failed\n") + message;
    StopStartup(text.c_str());
  }

  if (!g_sink) g_sink = new station::WindowMessageSink(m_hWnd);
  station::SetMessageSink(g_sink);
  SetTimer(kScanTimerId, kScanPeriodMs, &CFastbootDlg::TimerProc);
  // FALSE keeps the focus given to the scanner field above.
  return station::g_mesConfig.IsScan ? FALSE : TRUE;
}

void CALLBACK CFastbootDlg::TimerProc(HWND hwnd, UINT, UINT_PTR, DWORD) {
  ::PostMessageA(hwnd, station::WM_SCAN_PORTS, 0, 0);
}

void CFastbootDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about;
    about.DoModal();
  } else {
    CDialog::OnSysCommand(nID, lParam);
  }
}

void CFastbootDlg::OnPaint() {
  if (IsIconic()) {
    station::PaintMinimisedIcon(*this, m_hIcon);
    return;
  }
  CDialog::OnPaint();
  DrawHeader();
  for (int i = 0; i < station::kCellCount; ++i) DrawPortCell(i);
}

HCURSOR CFastbootDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CFastbootDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  station::GetScreenSize(&m_width, &m_height);
}

void CFastbootDlg::LayoutCells() { station::LayoutStationWindow(*this, m_width, m_height, &m_header, m_cells.get()); }

void CFastbootDlg::DrawHeader() {
  char imei[station::kScannedImeiMax + 1] = {};
  station::ScannedImeiGet(imei, sizeof imei);
  station::PaintHeaderArea(*this, m_header, m_font, m_brush,
                           station::DescribeHeader(Project.GetString(), station::MesOn, station::g_mesConfig.IsScan,
                                                   ImeiComplete, imei));
}

void CFastbootDlg::DrawPortCell(int index) {
  if (index < 0 || index >= station::kCellCount) return;
  const station::CellView cell = station::ReadCell(index);
  station::PaintCellArea(*this, m_cells[index], m_font, m_brush, cell.state, cell.port, cell.percent);
}

void CFastbootDlg::RepaintArea(const CRect& area) {
  InvalidateRect(&area, FALSE);
  UpdateWindow();
}

LRESULT CFastbootDlg::OnScanPorts(WPARAM, LPARAM) {
  station::ScanInterfaces(&station::AcceptAnyInterface);
  station::StartWorkersOnOpenSlots(&StartFlashWorker);
  return 0;
}

LRESULT CFastbootDlg::OnRepaintCell(WPARAM, LPARAM lParam) {
  if (lParam >= 0 && lParam < station::kCellCount) RepaintArea(m_cells[lParam]);
  return 0;
}

LRESULT CFastbootDlg::OnProgress(WPARAM wParam, LPARAM lParam) {
  const int index = static_cast<int>(wParam);
  if (wParam >= static_cast<WPARAM>(station::kCellCount) || lParam <= 0) return 0;
  const uint64_t total = station::StationPackage().imageTotal;
  if (station::AddCellProgress(index, static_cast<uint64_t>(lParam), total)) {
    const station::CellView cell = station::ReadCell(index);
    station::DebugOutF(
        "\n===USB port is %d, nPos is %d, currentlen is %lld, total is %lld, progress is %d=========", cell.port,
        index, static_cast<long long>(cell.bytesSent), static_cast<long long>(total), cell.percent);
    RepaintArea(m_cells[index]);
  }
  return 0;
}

LRESULT CFastbootDlg::OnClearImei(WPARAM, LPARAM lParam) {
  // The worker's take and the emptying are one step on this thread, so no
  // change of the field can come between them.
  if (lParam) {
    station::ScannedImeiTake(reinterpret_cast<char*>(lParam), station::kWorkerImeiSize);
  } else {
    station::ScannedImeiClear();
  }
  m_imeiEdit.SetWindowText("");
  RepaintArea(m_header);
  return 0;
}

void CFastbootDlg::OnImeiChange() {
  CString text;
  m_imeiEdit.GetWindowText(text);
  bool repaint = false;
  ImeiComplete = station::ImeiFieldChanged(text.GetString(), static_cast<size_t>(text.GetLength()), &repaint);
  if (repaint) RepaintArea(m_header);
  if (ImeiComplete) station::DebugOut("\n==================change============");
  station::DebugOutF("\n The str len is %d===========", text.GetLength());
}

void CFastbootDlg::OnDestroy() {
  CDialog::OnDestroy();
  KillTimer(kScanTimerId);
  // Before the font and brush go: a stopping worker's last repaint paints.
  StopWorkers(kWorkerStopWaitMs);
  m_font.DeleteObject();
  m_brush.DeleteObject();
  // A worker still running (held by an open box or a MES request that is
  // not answered) still reads the package, transfers on its slot and calls
  // into the library: then all three stay as they are and go with the
  // process, which ends right after the dialog.
  if (AnyWorkerRunning()) {
    station::DebugOut("\nWorkers still running after the stop: package, slots and library left to the process exit");
    return;
  }
  station::PackageContents& package = station::StationPackage();
  std::free(package.fileBuffer);
  package = station::PackageContents{};
  station::CloseAllSlots();
  station::ClearAdbApi();
  if (m_hAdbWinApi) {
    FreeLibrary(m_hAdbWinApi);
    m_hAdbWinApi = nullptr;
  }
  station::DeleteAdbWinApi();
}
