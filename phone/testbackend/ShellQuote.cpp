#include "ShellQuote.h"

std::string ShellQuote(const char* text) {
  std::string out = "'";
  for (const char* p = text; *p; ++p) {
    if (*p == '\'') {
      out += "'\\''";
    } else {
      out += *p;
    }
  }
  out += "'";
  return out;
}
