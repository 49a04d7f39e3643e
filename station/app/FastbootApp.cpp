#include "FastbootApp.h"

#include "FastbootDlg.h"
#include "PortSlots.h"

CFastbootApp::CFastbootApp() = default;

BOOL CFastbootApp::InitInstance() {
  {
    CFastbootDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
  }
  // Workers still running use the package, their slots and the library,
  // which the teardown then left alone; the process ends here, before any
  // static object they read is destroyed. Ending the threads with the
  // process is all a worker needs: the phone is flashed again next time.
  for (int i = 0; i < station::kSlotCount; ++i) {
    if (station::IsSlotWorkerRunning(i)) ExitProcess(0);
  }
  return FALSE;
}

CFastbootApp theApp;
