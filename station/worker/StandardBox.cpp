/*
 * Shows a worker's message box with the program's name as caption.
 */
#include "StandardBox.h"

#include "Diagnostics.h"

#include <string>

namespace station {
namespace {
std::string ProgramName() {
#ifdef _WIN32
  char path[260] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // 0 means failure and a full buffer means a cut path; both use the fixed name.
  if (n == 0 || n >= sizeof path) return "Quarnet";
  std::string name(path, n);
  const size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
#else
  return "Quarnet";
#endif
}
}  // namespace

const char* StationAppName() {
  // Built on the first call and kept, so the returned pointer stays valid.
  static const std::string name = ProgramName();
  return name.c_str();
}

int StandardMessageBox(const char* text) { return ShowMessageBox(nullptr, text, StationAppName(), MB_OK); }

}  // namespace station
