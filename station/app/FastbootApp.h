// The station's application object: runs the main dialog modally; the
// program ends when the dialog closes.
#pragma once

#include "MfcUi.h"

class CFastbootApp : public CWinApp {
 public:
  CFastbootApp();
  ~CFastbootApp() override = default;

  BOOL InitInstance() override;
};
