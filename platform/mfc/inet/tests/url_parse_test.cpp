/*
 * Checks the URL splitter against a table of accepted and refused URLs, and the error text of
 * CInternetException against short and unknown cases. The table loop compares the four parts for
 * accepted rows only; for refused rows the return value alone is checked. The message test needs a
 * platform text longer than seven characters to show the cut.
 */
#include "InetClasses.h"

#include <gtest/gtest.h>

namespace {

// One row of the table; the fields after ok are not looked at when ok is false.
struct UrlCase {
  const char* url;
  bool ok;
  DWORD service;
  const char* server;
  const char* object;
  unsigned port;
};

}  // namespace

TEST(ParseInternetUrl, Table) {
  const UrlCase cases[] = {
      {"http://10.0.0.5:8080/mes/Service?op=1", true, inet::InetServiceHttp, "10.0.0.5", "/mes/Service?op=1", 8080},
      {"http://mes.line/", true, inet::InetServiceHttp, "mes.line", "/", 80},
      {"http://mes.line", true, inet::InetServiceHttp, "mes.line", "/", 80},
      {"http://mes.line?x=1", true, inet::InetServiceHttp, "mes.line", "/?x=1", 80},
      {"http://mes.line/a#frag", true, inet::InetServiceHttp, "mes.line", "/a", 80},
      {"HTTP://Mes.Line:81/A", true, inet::InetServiceHttp, "Mes.Line", "/A", 81},
      {"https://mes.line/x", true, inet::InetServiceHttps, "mes.line", "/x", 443},
      {"https://mes.line:8443/x", true, inet::InetServiceHttps, "mes.line", "/x", 8443},
      {"ftp://files/x", true, inet::InetServiceFtp, "files", "/x", 21},
      {"http://user:pw@host:90/p", true, inet::InetServiceHttp, "host", "/p", 90},
      {"http://[::1]:8080/p", true, inet::InetServiceHttp, "::1", "/p", 8080},
      {"http://host:/p", true, inet::InetServiceHttp, "host", "/p", 80},
      {"", false, 0, "", "", 0},
      {"mes.line/x", false, 0, "", "", 0},
      {"://host/", false, 0, "", "", 0},
      {"telnet://host/", false, 0, "", "", 0},
      {"http:///path", false, 0, "", "", 0},
      {"http://host:0/", false, 0, "", "", 0},
      {"http://host:65536/", false, 0, "", "", 0},
      {"http://host:8o/", false, 0, "", "", 0},
      {"http://host/a b", false, 0, "", "", 0},
      {"http://host/a\r\nX-Injected: 1", false, 0, "", "", 0},
      {"http://[::1/", false, 0, "", "", 0},
  };
  for (const UrlCase& c : cases) {
    // Start from values that no row expects, so that an output the parser forgot to set shows up
    // as a mismatch.
    DWORD service = 99;
    std::string server = "stale", object = "stale";
    INTERNET_PORT port = 1;
    EXPECT_EQ(inet::ParseInternetUrl(c.url, service, server, object, port) != FALSE, c.ok) << c.url;
    if (!c.ok) continue;
    EXPECT_EQ(service, c.service) << c.url;
    EXPECT_EQ(server, c.server) << c.url;
    EXPECT_EQ(object, c.object) << c.url;
    EXPECT_EQ(port, c.port) << c.url;
  }
  // Left unset, since a null URL must be refused and nothing is read afterwards.
  DWORD service;
  std::string server, object;
  INTERNET_PORT port;
  EXPECT_FALSE(inet::ParseInternetUrl(nullptr, service, server, object, port));
}

TEST(CInternetExceptionTest, MessageCutToBuffer) {
  char whole[1024];
  EXPECT_TRUE(inet::CInternetException(ERROR_INTERNET_CANNOT_CONNECT).GetErrorMessage(whole, sizeof whole));
  // Without more than seven characters nothing would be cut, and the comparison below would prove
  // nothing.
  ASSERT_GT(std::string(whole).size(), 7u);
  char text[8];
  EXPECT_TRUE(inet::CInternetException(ERROR_INTERNET_CANNOT_CONNECT).GetErrorMessage(text, sizeof text));
  // Eight bytes hold seven characters and the NUL.
  EXPECT_EQ(std::string(text), std::string(whole).substr(0, 7));

  char unknown[64];
  // A code with no text on the platform takes the fallback. It is above 2147483647, so it would
  // come out negative if it were printed as signed.
  EXPECT_FALSE(inet::CInternetException(4000000000u).GetErrorMessage(unknown, sizeof unknown));
  EXPECT_EQ(std::string(unknown), "Internet error 4000000000");
}
