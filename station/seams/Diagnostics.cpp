/*
 * Routes message boxes and debug lines through two process-wide hooks and falls back to the
 * platform while a hook is empty. DebugOutF builds its text and hands it to DebugOut, so one hook
 * receives both kinds of line.
 */
#include "Diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace station {
namespace {
MessageBoxHook g_boxHook;
DebugOutHook g_debugHook;
}  // namespace

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  if (g_boxHook) return g_boxHook(text ? text : "", caption ? caption : "", type);
#ifdef _WIN32
  return MessageBoxA(owner, text, caption, type);
#else
  (void)owner;
  (void)type;
  return IDOK;
#endif
}

void DebugOut(const char* text) {
  if (!text) return;
  if (g_debugHook) {
    g_debugHook(text);
    return;
  }
#ifdef _WIN32
  OutputDebugStringA(text);
#endif
}

void DebugOutF(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list copy;
  // Measuring uses up an argument list, so the second pass needs its own; "%d" with 16 gives n = 2
  // and a 3-byte buffer.
  va_copy(copy, ap);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n >= 0) {
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, ap);
    DebugOut(buf.data());
  }
  va_end(ap);
}

void SetMessageBoxHook(MessageBoxHook hook) { g_boxHook = std::move(hook); }
void SetDebugOutHook(DebugOutHook hook) { g_debugHook = std::move(hook); }

}  // namespace station
