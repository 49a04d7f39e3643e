// Text conversion between code pages through UTF-16.
#pragma once

#include "WinTypes.h"

#include <string>

namespace station {

constexpr UINT kCodePageAnsi = 0;    // the station's ANSI code page (CP_ACP)
constexpr UINT kCodePageUtf8 = 65001;

// `text` (up to its first NUL) converted from `from` to `to`. Natively the
// ANSI code page is UTF-8 and the text is returned unchanged.
std::string ConvertCodePage(const std::string& text, UINT from, UINT to);

}  // namespace station
