/*
 * Passes string and integer profile reads on to the platform's reader, first giving the key to a
 * single observer that both read functions share.
 */
#include "PrivateProfile.h"

#include <utility>

namespace station {
namespace {
ProfileReadObserver g_observer;
}  // namespace

void SetProfileReadObserver(ProfileReadObserver observer) { g_observer = std::move(observer); }

DWORD ReadProfileString(const char* section, const char* key, const char* defaultValue, char* out, DWORD size,
                        const char* path) {
  // Calling an empty std::function throws, so the test lets reads run with none installed.
  if (g_observer) g_observer(key);
  return PlatformReadProfileString(section, key, defaultValue, out, size, path);
}

UINT ReadProfileInt(const char* section, const char* key, int defaultValue, const char* path) {
  if (g_observer) g_observer(key);
  return PlatformReadProfileInt(section, key, defaultValue, path);
}

}  // namespace station
