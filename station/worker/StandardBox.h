// The station's standard message box as raised by a worker: OK button, no
// owner window, the application's name as caption.
#pragma once

namespace station {

// The program file's name without folder and extension (the caption the
// application object uses by default); "Quarnet" natively.
const char* StationAppName();

int StandardMessageBox(const char* text);

}  // namespace station
