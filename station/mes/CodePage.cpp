/*
 * Converts text from one code page to another on Windows by way of UTF-16; elsewhere the bytes
 * pass through unchanged.
 */
#include "CodePage.h"

#include <vector>

namespace station {

#ifdef _WIN32
std::string ConvertCodePage(const std::string& text, UINT from, UINT to) {
  // Length -1 reads up to the terminating NUL and counts it, so anything after an embedded NUL is
  // dropped.
  const int wide = MultiByteToWideChar(from, 0, text.c_str(), -1, nullptr, 0);
  if (wide <= 0) return std::string();
  std::vector<wchar_t> utf16(static_cast<size_t>(wide) + 1, L'\0');
  MultiByteToWideChar(from, 0, text.c_str(), -1, utf16.data(), wide);
  const int narrow = WideCharToMultiByte(to, 0, utf16.data(), -1, nullptr, 0, nullptr, nullptr);
  if (narrow <= 0) return std::string();
  std::vector<char> out(static_cast<size_t>(narrow) + 1, '\0');
  WideCharToMultiByte(to, 0, utf16.data(), -1, out.data(), narrow, nullptr, nullptr);
  return std::string(out.data());
}
#else
// Going through c_str() cuts the text at its first NUL, as the Windows branch does.
std::string ConvertCodePage(const std::string& text, UINT, UINT) { return std::string(text.c_str()); }
#endif

}  // namespace station
