#include "InfStrings.h"

namespace penwick {

CString ToUpperAscii(const CString& text) {
  CString out(text);
  for (wchar_t& c : out) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return out;
}

void AppendUpperAscii(CString& to, CStringView text) {
  const size_t at = to.size();
  to.append(text);
  for (size_t i = at; i < to.size(); ++i) {
    if (to[i] >= L'a' && to[i] <= L'z') to[i] = static_cast<wchar_t>(to[i] - L'a' + L'A');
  }
}

bool ContainsNoCaseAscii(CStringView text, CStringView upperPart) {
  if (upperPart.size() > text.size()) return false;
  for (size_t at = 0; at + upperPart.size() <= text.size(); ++at) {
    size_t i = 0;
    while (i < upperPart.size()) {
      wchar_t c = text[at + i];
      if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
      if (c != upperPart[i]) break;
      ++i;
    }
    if (i == upperPart.size()) return true;
  }
  return false;
}

bool IsSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

CStringView TrimView(CStringView text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

CString Trim(const CString& text) { return CString(TrimView(text)); }

bool EqualsNoCaseAscii(CStringView a, CStringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    wchar_t x = a[i];
    wchar_t y = b[i];
    if (x >= L'a' && x <= L'z') x = static_cast<wchar_t>(x - L'a' + L'A');
    if (y >= L'a' && y <= L'z') y = static_cast<wchar_t>(y - L'a' + L'A');
    if (x != y) return false;
  }
  return true;
}

bool EndsWith(const CString& text, const CString& suffix) {
  // The size test comes first because the subtraction would wrap around for a shorter text.
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool EndsWithNoCaseAscii(const CString& text, const CString& suffix) {
  return text.size() >= suffix.size() && EqualsNoCaseAscii(text.substr(text.size() - suffix.size()), suffix);
}

CStringView StripCommentView(CStringView line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == L'"') quoted = !quoted;  // "" inside quotes toggles twice
    if (line[i] == L';' && !quoted) return line.substr(0, i);
  }
  return line;
}

CString StripComment(const CString& line) { return CString(StripCommentView(line)); }

size_t ReadDecimalU32(const CString& text, size_t pos, uint32_t& value) {
  uint64_t v = 0;
  size_t used = 0;
  while (pos + used < text.size()) {
    const wchar_t c = text[pos + used];
    if (c < L'0' || c > L'9') break;
    v = v * 10 + static_cast<uint64_t>(c - L'0');
    // Digits past the limit still count as used: 4294967296 gives 4294967295 with ten digits used.
    if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;  // saturate; keeps v small
    ++used;
  }
  value = static_cast<uint32_t>(v);
  return used;
}

std::string Narrow(const CString& text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    const auto u = static_cast<uint32_t>(c);
    out.push_back(u < 0x80 ? static_cast<char>(u) : '?');
  }
  return out;
}

CString Widen(const std::string& text) {
  CString out;
  out.reserve(text.size());
  // Without the step through unsigned char, a signed char 0xE9 would widen to a negative value
  // instead of 0x00E9.
  for (char c : text) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace penwick
