// Text class of the class-library layer: an owned, NUL-terminated ANSI
// string with the operations the station's window code uses. Portable, so
// the display texts can be tested natively.
#pragma once

#include <cstddef>
#include <string>

class CString {
 public:
  CString() = default;
  CString(const char* text) : m_text(text ? text : "") {}  // NOLINT: implicit like the class library's
  CString(const char* text, int length);
  CString(const std::string& text) : m_text(text) {}  // NOLINT

  CString& operator=(const char* text) {
    m_text = text ? text : "";
    return *this;
  }

  int GetLength() const { return static_cast<int>(m_text.size()); }
  bool IsEmpty() const { return m_text.empty(); }
  void Empty() { m_text.clear(); }
  const char* GetString() const { return m_text.c_str(); }
  operator const char*() const { return m_text.c_str(); }  // NOLINT
  const std::string& str() const { return m_text; }

  char GetAt(int index) const { return m_text.at(static_cast<size_t>(index)); }

  CString& operator+=(const CString& other) {
    m_text += other.m_text;
    return *this;
  }
  CString& operator+=(const char* text) {
    if (text) m_text += text;
    return *this;
  }
  CString& operator+=(char c) {
    m_text += c;
    return *this;
  }

  // printf-style; replaces the whole text.
  void Format(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;

  CString& MakeLower();  // ASCII letters only, like the C library in the "C" locale
  CString& MakeUpper();
  int Replace(char from, char to);                // returns the number replaced
  int Replace(const char* from, const char* to);  // non-overlapping, left to right
  int Find(char c, int start = 0) const;          // -1 when absent
  int Find(const char* sub, int start = 0) const;
  CString Left(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  int Compare(const char* other) const;        // like strcmp
  int CompareNoCase(const char* other) const;  // ASCII case folding

  // Raw access for calls that fill a caller's buffer (window texts).
  // GetBuffer keeps the text and makes room for at least `minLength` bytes
  // plus the NUL; ReleaseBuffer(-1) takes the length from the NUL.
  char* GetBuffer(int minLength);
  void ReleaseBuffer(int newLength = -1);

 private:
  std::string m_text;
};

inline CString operator+(const CString& a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
inline CString operator+(const CString& a, const char* b) {
  CString r(a);
  r += b;
  return r;
}
inline CString operator+(const char* a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
inline bool operator==(const CString& a, const CString& b) { return a.str() == b.str(); }
inline bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, const char* b) { return !(a == b); }
