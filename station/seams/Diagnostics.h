// Message boxes and debugger output of the station.
// Under Windows they go to MessageBoxA and OutputDebugStringA unless a hook
// is installed; natively the default box answers IDOK and debug lines are
// dropped. Tests install hooks to script answers and record texts.
#pragma once

#include "WinTypes.h"

#include <functional>
#include <string>

namespace station {

using MessageBoxHook = std::function<int(const std::string& text, const std::string& caption, UINT type)>;
using DebugOutHook = std::function<void(const std::string& text)>;

// Shows a box owned by `owner` (may be null); returns the button pressed.
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type);

// Writes one text to the debugger output as it stands (no line end added).
void DebugOut(const char* text);

// printf-style DebugOut.
void DebugOutF(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Installs a hook; an empty function restores the default. Not for use
// while other threads show boxes or write lines.
void SetMessageBoxHook(MessageBoxHook hook);
void SetDebugOutHook(DebugOutHook hook);

}  // namespace station
