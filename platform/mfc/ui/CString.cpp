/*
 * Implements the text operations on top of one std::string member. The editing methods change that
 * string in place, while Left and Mid build new objects. Positions and counts are int, so each
 * method checks for negative or too large values before it turns them into size_t. GetBuffer and
 * ReleaseBuffer belong together: between them the length may include padding that is not text.
 */
#include "CString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

// Copies exactly length bytes, so text needs no NUL and a NUL inside is kept; null or a length of
// 0 or less gives an empty string.
CString::CString(const char* text, int length) {
  if (text && length > 0) m_text.assign(text, static_cast<size_t>(length));
}

void CString::Format(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list copy;
  // The measuring call uses up its argument list, so it gets a copy and the writing call below
  // keeps the original.
  va_copy(copy, ap);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) {
    m_text.clear();
  } else {
    // One byte more for the NUL that vsnprintf writes; the resize below takes it off again.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&out[0], out.size(), format, ap);
    out.resize(static_cast<size_t>(n));
    // The old text lives until here, so an argument may point into this very string, as in
    // s.Format("%s!", s.GetString()).
    m_text.swap(out);
  }
  va_end(ap);
}

CString& CString::MakeLower() {
  for (char& c : m_text) c = LowerAscii(c);
  return *this;
}

CString& CString::MakeUpper() {
  for (char& c : m_text) c = UpperAscii(c);
  return *this;
}

int CString::Replace(char from, char to) {
  int n = 0;
  for (char& c : m_text) {
    if (c == from) {
      c = to;
      ++n;
    }
  }
  return n;
}

int CString::Replace(const char* from, const char* to) {
  // An empty search text matches at every position, and the loop would not end.
  if (!from || !*from) return 0;
  const std::string f(from), t(to ? to : "");
  int n = 0;
  size_t pos = 0;
  while ((pos = m_text.find(f, pos)) != std::string::npos) {
    m_text.replace(pos, f.size(), t);
    // Step over the inserted text so that it isn't searched again: "a" to "aa" on "aa" gives
    // "aaaa" and 2, not an endless loop.
    pos += t.size();
    ++n;
  }
  return n;
}

int CString::Find(char c, int start) const {
  if (start < 0 || static_cast<size_t>(start) > m_text.size()) return -1;
  const size_t pos = m_text.find(c, static_cast<size_t>(start));
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(const char* sub, int start) const {
  // A start equal to the length is allowed; only an empty sub is found there.
  if (!sub || start < 0 || static_cast<size_t>(start) > m_text.size()) return -1;
  const size_t pos = m_text.find(sub, static_cast<size_t>(start));
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

CString CString::Left(int count) const {
  if (count <= 0) return CString();
  return CString(m_text.substr(0, static_cast<size_t>(count)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  if (first < 0) first = 0;
  // The check on first comes before substr, which throws when the position is past the end; a
  // count that is too large is just cut.
  if (count <= 0 || static_cast<size_t>(first) >= m_text.size()) return CString();
  return CString(m_text.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

int CString::Compare(const char* other) const { return std::strcmp(m_text.c_str(), other ? other : ""); }

int CString::CompareNoCase(const char* other) const {
  const char* a = m_text.c_str();
  const char* b = other ? other : "";
  for (;; ++a, ++b) {
    // Compared as unsigned, so bytes from 0x80 up sort after the ASCII ones whether or not char is
    // signed.
    const unsigned char ca = static_cast<unsigned char>(LowerAscii(*a));
    const unsigned char cb = static_cast<unsigned char>(LowerAscii(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

char* CString::GetBuffer(int minLength) {
  const size_t want = minLength > 0 ? static_cast<size_t>(minLength) : 0;
  // Only ever grows, filled with NULs; GetLength counts that padding until ReleaseBuffer is
  // called.
  if (m_text.size() < want) m_text.resize(want, '\0');
  // One byte more than the length is always there (the NUL of the string).
  return &m_text[0];
}

void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    // After GetBuffer(10) and a write of "abc" this finds the NUL at 3 and drops the other seven
    // bytes.
    m_text.resize(std::strlen(m_text.c_str()));
  } else if (static_cast<size_t>(newLength) <= m_text.size()) {
    m_text.resize(static_cast<size_t>(newLength));
  }
}
