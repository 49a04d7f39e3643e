/*
 * Turns interface names into terminated wide text; a null source gives an empty text, and a null
 * or zero-sized output is left untouched.
 */
#include "TextConvert.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace station {

void AnsiToWide(const char* ansi, AdbWideChar* out, size_t outUnits) {
  if (!out || outUnits == 0) return;
  out[0] = 0;
  if (!ansi) return;
#ifdef _WIN32
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, out, static_cast<int>(outUnits));
  if (n <= 0) out[0] = 0;
  out[outUnits - 1] = 0;
#else
  size_t i = 0;
  // The i + 1 bound keeps a unit for the terminator: with outUnits 4, "abcdef" becomes "abc".
  for (; i + 1 < outUnits && ansi[i]; ++i) out[i] = static_cast<unsigned char>(ansi[i]);
  out[i] = 0;
#endif
}

}  // namespace station
