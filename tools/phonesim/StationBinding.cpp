#include "StationBinding.h"

#include "AdbApi.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "AdbLoopClient.h"
#endif

namespace phonesim {
namespace {
#ifdef _WIN32
HMODULE g_module = nullptr;
#endif
}  // namespace

bool BindStandInLibrary() {
#ifdef _WIN32
  if (!g_module) g_module = LoadLibraryA("AdbWinApi.dll");
  return station::BindAdbApiFromModule(g_module);
#else
  return station::BindAdbApi(AdbLoopResolve);
#endif
}

void UnbindStandInLibrary() {
  // The table must be cleared first, as its entries point into the module.
  station::ClearAdbApi();
#ifdef _WIN32
  if (g_module) FreeLibrary(g_module);
  g_module = nullptr;
#endif
}

}  // namespace phonesim
