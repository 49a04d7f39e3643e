/*
 * Builds the quoted word character by character: it's becomes 'it'\''s', 9 characters, so size
 * must be at least 10.
 */
#include "ShellQuote.h"

int ShellQuote(char* out, size_t size, const char* text) {
  size_t used = 0;
  auto put = [&](const char* piece) {
    for (; *piece; ++piece) {
      // Keeps one byte free for the terminator.
      if (used + 1 >= size) return false;
      out[used++] = *piece;
    }
    return true;
  };
  if (!put("'")) return -1;
  for (const char* p = text; *p; ++p) {
    char one[2] = {*p, 0};
    if (!put(*p == '\'' ? "'\\''" : one)) return -1;
  }
  if (!put("'")) return -1;
  out[used] = 0;
  return static_cast<int>(used);
}
