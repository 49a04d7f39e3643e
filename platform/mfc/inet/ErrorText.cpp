#include "ErrorText.h"

#include <cstring>

namespace inet {

BOOL WriteErrorText(const char* platform, DWORD code, const std::string& detail, char* text, UINT max) {
  if (!text || max == 0) return FALSE;
  std::string whole;
  if (platform) {
    whole = platform;
    if (!detail.empty()) {
      while (!whole.empty() && whole.back() != '\0' && std::strchr("\r\n .", whole.back())) whole.pop_back();
      whole += ": " + detail;
    }
  } else if (!detail.empty()) {
    whole = detail;
  } else {
    whole = "Internet error " + std::to_string(code);
  }
  const size_t n = whole.size() < max - 1 ? whole.size() : max - 1;
  std::memcpy(text, whole.data(), n);
  text[n] = '\0';
  return platform || !detail.empty();
}

}  // namespace inet
