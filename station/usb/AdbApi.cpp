/*
 * Keeps one process-wide table of USB library functions, filled by name or from a ready table and
 * read through Adb(). A bind clears the table first and gathers the pointers aside, so a failed
 * lookup leaves every entry null.
 */
#include "AdbApi.h"

#include <cstring>

namespace station {
namespace {
AdbUsbApi g_api = {};
}

const AdbUsbApi& Adb() { return g_api; }

bool BindAdbApi(const AdbResolver& resolve) {
  static const char* const kNames[ADB_USB_API_FUNCTION_COUNT] = ADB_USB_API_NAMES;
  static_assert(sizeof(AdbUsbApi) == ADB_USB_API_FUNCTION_COUNT * sizeof(void*), "one pointer per name");
  void* found[ADB_USB_API_FUNCTION_COUNT] = {};
  std::memset(&g_api, 0, sizeof g_api);
  if (!resolve) return false;
  for (int i = 0; i < ADB_USB_API_FUNCTION_COUNT; ++i) {
    found[i] = resolve(kNames[i]);
    if (!found[i]) return false;
  }
  // The byte copy needs the names in the order of the struct's members; the assertion above
  // compares only the sizes.
  std::memcpy(&g_api, found, sizeof g_api);
  return true;
}

void SetAdbApi(const AdbUsbApi& api) { g_api = api; }
void ClearAdbApi() { std::memset(&g_api, 0, sizeof g_api); }

#ifdef _WIN32
bool BindAdbApiFromModule(HMODULE module) {
  if (!module) {
    ClearAdbApi();
    return false;
  }
  return BindAdbApi([module](const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(module, name));
  });
}
#endif

}  // namespace station
