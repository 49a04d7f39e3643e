// The MES client against the MES simulator on 127.0.0.1, over the real HTTP
// stack of the build: WinINet under Wine, sockets natively. Run by
// run_with_messim.py with mes_http.script.
#include "CodePage.h"
#include "InetClasses.h"
#include "MesClient.h"
#include "MesConfig.h"
#include "MessimLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kSite[] = "1000";
const char kResource[] = "RES-01";
const char kOperation[] = "FLASH";
const char kUser[] = "op1";
const char kPassword[] = "pw-never-sent";

const char* const kStationHeaders[] = {
    "content-type: application/x-www-form-urlencoded",
    "accept-language: en-us",
    "accept-encoding: gzip, deflate",
    "user-agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon; InfoPath.1)",
    "connection: Keep-Alive",
    "cache-control: no-cache",
};

std::string Id(const char* imei) { return std::string("QN") + imei; }

std::vector<std::string> Lines(const std::string& head) {
  std::vector<std::string> out;
  size_t pos = 0;
  for (size_t eol; (eol = head.find("\r\n", pos)) != std::string::npos && eol != pos; pos = eol + 2) {
    out.push_back(head.substr(pos, eol - pos));
  }
  return out;
}

class MesHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    url_ = messim::Env("MESSIM_URL");
    ASSERT_FALSE(url_.empty()) << "run through run_with_messim.py";
    ASSERT_LT(url_.size(), sizeof station::MesUrl);
    std::strcpy(station::MesUrl, url_.c_str());
  }
  void TearDown() override { station::MesUrl[0] = '\0'; }

  bool Start(const std::string& id) {
    std::memset(message_, 'x', sizeof message_);
    return station::MesStart(id.c_str(), kSite, kResource, kOperation, kUser, kPassword, message_);
  }
  bool Complete(const std::string& id) {
    std::memset(message_, 'x', sizeof message_);
    return station::MesComplete(id.c_str(), kSite, kResource, kOperation, kUser, kPassword, message_);
  }

  std::string url_;
  char message_[station::kMesMessageSize];
};

}  // namespace

// The request as the server receives it: the request line, the station's
// six headers in order, then only what the HTTP stack adds itself (Host and
// Content-Length), and the document byte for byte, without a NUL.
TEST_F(MesHttpTest, StartRequestBytesOnTheWire) {
  const std::string id = Id("100000000000100");
  ASSERT_TRUE(Start(id + " \t"));
  EXPECT_EQ(std::string(message_), id + ",2012-01-01 08:00:00");

  const auto requests = messim::RequestsFor(id);
  ASSERT_EQ(requests.size(), 1u);
  const messim::LoggedRequest& r = requests[0];
  EXPECT_EQ(r.kind, "START");
  EXPECT_EQ(r.raw.find('\0'), std::string::npos);
  EXPECT_EQ(r.raw.find(kPassword), std::string::npos);

  const std::string body =
      "message=<PRODUCTION_REQUEST><START><SFC_LIST><SFC><SITE>1000</SITE><ACTIVITY>XML</ACTIVITY><ID>" + id +
      "</ID><RESOURCE>RES-01</RESOURCE><OPERATION>FLASH</OPERATION><USER>op1</USER></SFC></SFC_LIST></START>"
      "</PRODUCTION_REQUEST>";
  EXPECT_EQ(r.Body(), body);

  const std::vector<std::string> lines = Lines(r.Head());
  ASSERT_EQ(lines.size(), 9u) << r.Head();
  EXPECT_EQ(lines[0], "POST /mes HTTP/1.1");
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(lines[1 + i], kStationHeaders[i]);
  const std::string host = "Host: 127.0.0.1:" + messim::Env("MESSIM_PORT");
  const std::string length = "Content-Length: " + std::to_string(body.size());
  EXPECT_TRUE((lines[7] == host && lines[8] == length) || (lines[7] == length && lines[8] == host))
      << lines[7] << " / " << lines[8];
}

TEST_F(MesHttpTest, CompleteRequestBodyAndQueryInObject) {
  const std::string id = Id("100000000000101");
  const std::string withQuery = url_ + "?unit=1&x=y";
  std::strcpy(station::MesUrl, withQuery.c_str());
  ASSERT_TRUE(Complete(id));
  EXPECT_EQ(std::string(message_), id + ",2012-01-01 09:00:00");
  const auto requests = messim::RequestsFor(id);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].kind, "COMPLETE");
  EXPECT_EQ(requests[0].raw.rfind("POST /mes?unit=1&x=y HTTP/1.1\r\n", 0), 0u);
  EXPECT_EQ(requests[0].Body(),
            "message=<PRODUCTION_REQUEST><COMPLETE><SFC_LIST><SFC><SITE>1000</SITE><ACTIVITY>XML</ACTIVITY><ID>" +
                id +
                "</ID><RESOURCE>RES-01</RESOURCE><OPERATION>FLASH</OPERATION><USER>op1</USER></SFC></SFC_LIST>"
                "</COMPLETE></PRODUCTION_REQUEST>");
}

struct ReplyCase {
  const char* imei;
  bool start;  // START, else COMPLETE
  bool accepted;
  std::string message;  // "" = see below
};

TEST_F(MesHttpTest, VerdictsOnServedReplies) {
  const std::string sfdm5 = std::string("<PRODUCTION_RESPONSE>13961: SFC \"") + Id("100000000000005") +
                            "\" is in work at operation \"FLASH\"; next operation \"FLASH\"</PRODUCTION_RESPONSE>";
  const ReplyCase cases[] = {
      {"100000000000001", true, true, Id("100000000000001")},
      {"100000000000005", false, false, sfdm5},  // the same reply never completes a unit
      {"100000000000004", true, false, "Unit is on hold"},
      {"100000000000010", false, false, "Not in work"},
      {"100000000000006", true, false, "<DATE_TIME>2012-01-01 08:00:00"},
      {"100000000000002", true, false, "error, no this page !"},
      {"100000000000011", true, false, "error, no this page !"},
      {"100000000000012", true, true, Id("100000000000012") + ",2012-01-01 08:00:00"},
      {"100000000000008", true, true, Id("100000000000008") + ",2012-01-01 08:00:00"},  // slow server
  };
  for (const ReplyCase& c : cases) {
    const std::string id = Id(c.imei);
    EXPECT_EQ(c.start ? Start(id) : Complete(id), c.accepted) << c.imei;
    EXPECT_EQ(std::string(message_), c.message) << c.imei;
  }
}

TEST_F(MesHttpTest, NotFoundGivesNoThisPage) {
  std::string reply;
  EXPECT_FALSE(station::PostMesRequest(url_.c_str(), "message=<START><ID>" + Id("100000000000002") + "</ID>", reply));
  EXPECT_EQ(reply, "error, no this page !");
}

// Nothing listens on the port: the text is the HTTP stack's own message
// for a failed connection.
TEST_F(MesHttpTest, RefusedConnectionGivesTheStacksText) {
  const std::string refused = "http://127.0.0.1:" + messim::Env("MESSIM_CLOSED_PORT") + "/mes";
  std::string reply;
  EXPECT_FALSE(station::PostMesRequest(refused.c_str(), "message=x", reply));
  char expected[1024] = {};
  EXPECT_TRUE(inet::CInternetException(ERROR_INTERNET_CANNOT_CONNECT).GetErrorMessage(expected, sizeof expected));
  EXPECT_EQ(reply, expected);
  EXPECT_NE(reply.find("connect"), std::string::npos) << reply;

  std::strcpy(station::MesUrl, refused.c_str());
  EXPECT_FALSE(Start(Id("100000000000102")));
  std::string shown = expected;
  for (size_t p; (p = shown.find_first_of("\r\n")) != std::string::npos;) shown.erase(p, 1);
  EXPECT_EQ(std::string(message_), shown);
}

// A server that drops the connection without a reply refuses the unit with
// a failure text, never accepts it.
TEST_F(MesHttpTest, DroppedConnectionIsRefusal) {
  std::string reply;
  EXPECT_FALSE(station::PostMesRequest(url_.c_str(), "message=<START><ID>" + Id("100000000000003") + "</ID>", reply));
  EXPECT_FALSE(reply.empty());
  EXPECT_FALSE(Start(Id("100000000000003")));
  EXPECT_NE(std::string(message_), "");
}

// A reply cut short is never an acceptance, whatever part of it came: the
// unit is refused, START and COMPLETE alike, with a text that says what
// was wrong. Each cut reply holds (or would have held) an accepted answer.
TEST_F(MesHttpTest, CutRepliesAreRefusalsSayingWhatWasCut) {
  const struct {
    const char* imei;
    const char* says;  // part of the message; "" any text of its own
  } cases[] = {
      {"100000000000013", "the reply ended after 42 of its 442 body bytes"},
#ifndef _WIN32
      // WinINet ends a chunked body at the close as at its last chunk, and
      // so gives no sign of this cut (see platform/mfc/inet/README.md).
      {"100000000000014", "the reply ended before its last chunk"},
#endif
      {"100000000000015", "the reply ended inside its headers"},
      // The reset may overtake the status line, so it is either text.
      {"100000000000016", ""},
  };
  for (const auto& c : cases) {
    const std::string id = Id(c.imei);
    std::string reply;
    EXPECT_FALSE(station::PostMesRequest(url_.c_str(), "message=<START><ID>" + id + "</ID>", reply)) << c.imei;
    EXPECT_NE(reply.find(c.says), std::string::npos) << c.imei << ": " << reply;
    for (bool start : {true, false}) {
      EXPECT_FALSE(start ? Start(id) : Complete(id)) << c.imei;
      const std::string shown = message_;
      EXPECT_NE(shown.find(c.says), std::string::npos) << c.imei << ": " << shown;
      EXPECT_FALSE(shown.empty()) << c.imei;
      EXPECT_EQ(shown.find("Internet error"), std::string::npos) << c.imei << ": " << shown;
      EXPECT_EQ(shown.find('\n'), std::string::npos) << c.imei << ": " << shown;
    }
  }
}

// A reply longer than one read: every piece is appended as it came.
TEST_F(MesHttpTest, LongReplyReadWhole) {
  std::string expected;
  for (int i = 0; i < 5000; ++i) expected += static_cast<char>('a' + i % 26);
  std::string reply;
  ASSERT_TRUE(station::PostMesRequest(url_.c_str(), "message=<START><ID>" + Id("100000000000009") + "</ID>", reply));
  EXPECT_EQ(reply, "<DATE_TIME>" + expected + "</DATE_TIME>");

  // The caller's buffer gets 1023 characters and the NUL.
  ASSERT_TRUE(Start(Id("100000000000009")));
  EXPECT_EQ(std::strlen(message_), 1023u);
  EXPECT_EQ(std::string(message_), (Id("100000000000009") + "," + expected).substr(0, 1023));
}

// The reply is UTF-8 on the wire and ANSI text in the station.
TEST_F(MesHttpTest, ReplyConvertedToAnsiCodePage) {
  std::string reply;
  ASSERT_TRUE(station::PostMesRequest(url_.c_str(), "message=<START><ID>" + Id("100000000000007") + "</ID>", reply));
#ifdef _WIN32
  EXPECT_EQ(reply, station::ConvertCodePage("caf\xC3\xA9 <DATE_TIME>x</DATE_TIME>", 65001, GetACP()));
  if (GetACP() == 1252) {
    EXPECT_EQ(reply, "caf\xE9 <DATE_TIME>x</DATE_TIME>");
  }
#else
  EXPECT_EQ(reply, "caf\xC3\xA9 <DATE_TIME>x</DATE_TIME>");
#endif
}

// The scheme picks only the default port: an https URL goes out as plain
// HTTP (here to the simulator's port).
TEST_F(MesHttpTest, HttpsUrlSentAsPlainHttp) {
  const std::string https = "https://127.0.0.1:" + messim::Env("MESSIM_PORT") + "/mes";
  std::strcpy(station::MesUrl, https.c_str());
  EXPECT_TRUE(Start(Id("100000000000103")));
  EXPECT_EQ(std::string(message_), Id("100000000000103") + ",2012-01-01 08:00:00");
  EXPECT_EQ(messim::RequestsFor(Id("100000000000103")).size(), 1u);
}

// Workers post at the same time; each request stands alone.
TEST_F(MesHttpTest, ConcurrentRequestsStayApart) {
  constexpr int kWorkers = 8;
  std::vector<std::string> messages(kWorkers);
  std::vector<int> results(kWorkers, -1);
  std::vector<std::thread> threads;
  for (int i = 0; i < kWorkers; ++i) {
    threads.emplace_back([i, &messages, &results] {
      char message[station::kMesMessageSize] = {};
      const std::string id = Id(("20000000000000" + std::to_string(i)).c_str());
      results[i] = station::MesStart(id.c_str(), kSite, kResource, kOperation, kUser, kPassword, message);
      messages[i] = message;
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kWorkers; ++i) {
    const std::string id = Id(("20000000000000" + std::to_string(i)).c_str());
    EXPECT_EQ(results[i], 1) << i;
    EXPECT_EQ(messages[i], id + ",2012-01-01 08:00:00");
    EXPECT_EQ(messim::RequestsFor(id).size(), 1u);
  }
}
