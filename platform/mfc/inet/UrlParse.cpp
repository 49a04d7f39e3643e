/*
 * Splits a URL into scheme, server, object and port by cutting the text from left to right. The
 * scheme picks a row of a fixed table, which gives the service and the default port; the authority
 * ends at the first '/', '?' or '#', and what follows becomes the object. The results are gathered
 * in locals and copied out after the last check, so a refused URL leaves the outputs in the empty
 * state set at the start.
 */
#include "InetClasses.h"

#include <cctype>
#include <cstring>

namespace inet {
namespace {

struct SchemeEntry {
  const char* name;
  InetService service;
  INTERNET_PORT port;
};

const SchemeEntry kSchemes[] = {
    {"http", InetServiceHttp, 80},
    {"https", InetServiceHttps, 443},
    {"ftp", InetServiceFtp, 21},
    {"gopher", InetServiceGopher, 70},
};

// Only a is folded, so b must be given in lower case, as the names in kSchemes are.
bool EqualNoCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return true;
}

}  // namespace

BOOL ParseInternetUrl(const char* url, DWORD& service, std::string& server, std::string& object,
                      INTERNET_PORT& port) {
  service = InetServiceUnknown;
  server.clear();
  object.clear();
  port = 0;
  if (!url) return FALSE;
  const std::string text(url);
  // A blank or a control character would reach the request line as it is.
  for (unsigned char c : text) {
    if (c <= 0x20 || c == 0x7f) return FALSE;
  }

  const size_t colon = text.find("://");
  if (colon == std::string::npos || colon == 0) return FALSE;
  const std::string scheme = text.substr(0, colon);
  const SchemeEntry* entry = nullptr;
  for (const SchemeEntry& e : kSchemes) {
    if (EqualNoCase(scheme, e.name)) entry = &e;
  }
  if (!entry) return FALSE;

  const size_t authStart = colon + 3;
  size_t authEnd = text.find_first_of("/?#", authStart);
  if (authEnd == std::string::npos) authEnd = text.size();
  std::string authority = text.substr(authStart, authEnd - authStart);
  // The last '@' counts, so a password that holds one is dropped whole: "u:p@q@host" leaves
  // "host".
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);

  std::string host;
  std::string portText;
  // In brackets the colons belong to the address, so "[::1]:8080" is cut at the ']' and not at the
  // first ':'.
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) return FALSE;
    host = authority.substr(1, close - 1);
    const std::string rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return FALSE;
      portText = rest.substr(1);
    }
  } else {
    const size_t p = authority.find(':');
    // Without a colon p is npos, and substr then takes the whole authority.
    host = authority.substr(0, p);
    if (p != std::string::npos) portText = authority.substr(p + 1);
  }
  if (host.empty()) return FALSE;

  INTERNET_PORT number = entry->port;
  if (!portText.empty()) {
    // Five digits keep the value at 99999 or less, so the sum below can't overflow before the
    // range check. An empty port text, as in "host:", keeps the scheme's default.
    if (portText.size() > 5) return FALSE;
    unsigned long value = 0;
    for (char c : portText) {
      if (c < '0' || c > '9') return FALSE;
      value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value == 0 || value > 65535) return FALSE;
    number = static_cast<INTERNET_PORT>(value);
  }

  std::string rest = text.substr(authEnd);
  const size_t hash = rest.find('#');
  if (hash != std::string::npos) rest.erase(hash);
  // The request line needs a path, so "?x=1" becomes "/?x=1".
  if (rest.empty() || rest[0] == '?') rest.insert(0, "/");

  service = entry->service;
  server = host;
  object = rest;
  port = number;
  return TRUE;
}

}  // namespace inet
