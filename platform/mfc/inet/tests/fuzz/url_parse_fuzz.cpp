// The URL splitter of the HTTP classes.
// Properties: a URL with a blank or a control character is refused; a URL
// that is taken gives a known scheme, a non-empty server free of the URL's
// delimiters, an object that starts with '/' and holds no fragment, and the
// scheme's port unless one is given; and the parts, written out again as a
// URL, give the same parts back.
#include "FuzzCheck.h"
#include "InetClasses.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  DWORD service = 99;
  std::string server = "stale", object = "stale";
  INTERNET_PORT port = 1;
  const bool ok = inet::ParseInternetUrl(url.c_str(), service, server, object, port);
  const std::string text = url.c_str();  // what the parser sees
  bool blank = false;
  for (unsigned char c : text) blank = blank || c <= 0x20 || c == 0x7f;
  if (blank) FUZZ_CHECK(!ok, "a URL with a blank or a control character is refused");
  if (!ok) {
    FUZZ_CHECK(service == inet::InetServiceUnknown && server.empty() && object.empty() && port == 0,
               "a refused URL gives empty parts");
    return 0;
  }
  const char* const schemes[] = {"", "http", "https", "ftp", "gopher"};
  FUZZ_CHECK(service >= inet::InetServiceHttp && service <= inet::InetServiceGopher, "a known scheme");
  FUZZ_CHECK(!server.empty() && server.find_first_of("/?#@") == std::string::npos, "a bare server name");
  FUZZ_CHECK(!object.empty() && object[0] == '/' && object.find('#') == std::string::npos, "an object without fragment");
  FUZZ_CHECK(port != 0, "a port");

  // An IPv6 address (or anything else that came in brackets and would read
  // as brackets) goes back into brackets.
  const bool literal = server.find(':') != std::string::npos || server[0] == '[';
  const std::string again = std::string(schemes[service]) + "://" + (literal ? "[" + server + "]" : server) + ":" +
                            std::to_string(port) + object;
  DWORD service2 = 0;
  std::string server2, object2;
  INTERNET_PORT port2 = 0;
  FUZZ_CHECK(inet::ParseInternetUrl(again.c_str(), service2, server2, object2, port2), "the parts make a URL");
  FUZZ_CHECK(service2 == service && server2 == server && object2 == object && port2 == port,
             "the parts written out read back the same");
  return 0;
}
