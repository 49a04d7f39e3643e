// Text helpers of the installer. Wide strings throughout; INF bytes are
// widened one to one, so only the ASCII range has any meaning here. The
// helpers are our own (not the C runtime's) so that Linux and Windows
// builds treat every character alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace penwick {

using CString = std::wstring;
using CStringArray = std::vector<CString>;
// A piece of a line, read in place.
using CStringView = std::wstring_view;

// Letters a-z become A-Z; every other character stays.
CString ToUpperAscii(const CString& text);

// Appends `text` with a-z as A-Z.
void AppendUpperAscii(CString& to, CStringView text);

// Blank, tab, line feed, vertical tab, form feed and carriage return.
bool IsSpace(wchar_t c);

// Removes white space at both ends.
CString Trim(const CString& text);
CStringView TrimView(CStringView text);

// Exact-case substring search.
inline bool Contains(const CString& text, const CString& part) {
  return text.find(part) != CString::npos;
}

// Holds `part` (upper case) when a-z count as A-Z.
bool ContainsNoCaseAscii(CStringView text, CStringView upperPart);

// Equal when only the case of A-Z differs.
bool EqualsNoCaseAscii(CStringView a, CStringView b);

// Ends in `suffix`, exact in case (a shorter text never does).
bool EndsWith(const CString& text, const CString& suffix);

// Ends in `suffix` when only the case of A-Z differs.
bool EndsWithNoCaseAscii(const CString& text, const CString& suffix);

// The line without its INF comment: the text before the first ';' that is
// not inside double quotes.
CString StripComment(const CString& line);
CStringView StripCommentView(CStringView line);

// Reads leading decimal digits as an unsigned 32-bit number, saturating at
// 0xFFFFFFFF. Returns the number of digits used (0: none, `value` = 0).
size_t ReadDecimalU32(const CString& text, size_t pos, uint32_t& value);

// ASCII-only narrowing for diagnostics and tests (others become '?').
std::string Narrow(const CString& text);
CString Widen(const std::string& text);

}  // namespace penwick
