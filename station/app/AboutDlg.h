// The about box, opened from the system menu.
#pragma once

#include "MfcUi.h"

class CAboutDlg : public CDialog {
 public:
  CAboutDlg();
  ~CAboutDlg() override = default;

  QN_DECLARE_MESSAGE_MAP()
};
