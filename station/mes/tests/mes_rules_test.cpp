// The request documents, the verdict on a reply and the URL check.
#include "CodePage.h"
#include "MesClient.h"
#include "MesConfig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using station::MesRequestKind;

namespace {

// One row of the verdict table. The message is compared whole: for an accepted reply it starts
// with the ID, for a refused one it is the reply without line ends and without the SFDM_ERROR and
// MESSAGE tags.
struct VerdictCase {
  const char* name;
  MesRequestKind kind;
  std::string reply;
  bool accepted;
  std::string message;
};

// These two are passed as ID and operation for every row of the table, and SfdmReply puts the same
// values in quotes into its text.
const std::string kId = "P356938035643809";
const std::string kOp = "FLASH";

// SFDM_ERROR reply carrying the quoted operation `times` times.
std::string SfdmReply(int times, bool withId = true, bool withCode = true) {
  // With times = 2 and both flags on, the text between the tags is 13961: SFC "P356938035643809"
  // op "FLASH" op "FLASH" and a space. Each flag takes out one part that acceptance depends on.
  std::string r = "<SFDM_ERROR><MESSAGE>";
  if (withCode) r += "13961: ";
  if (withId) r += "SFC \"" + kId + "\" ";
  for (int i = 0; i < times; ++i) r += "op \"" + kOp + "\" ";
  r += "</MESSAGE></SFDM_ERROR>";
  return r;
}

// Builds the text expected for a refused SFDM reply. The search starts over after each erase until
// the tag is gone, so repeated tags go too. DATE_TIME tags are not in the list, which is why they
// survive in the expected messages.
std::string WithoutTags(std::string r) {
  for (const char* tag : {"<SFDM_ERROR>", "</SFDM_ERROR>", "<MESSAGE>", "</MESSAGE>"}) {
    for (size_t p; (p = r.find(tag)) != std::string::npos;) r.erase(p, std::strlen(tag));
  }
  return r;
}

}  // namespace

TEST(MesVerdict, Table) {
  // The sfdm rows change one thing at a time from the accepted sfdm_twice: the count of the quoted
  // operation, the ID, the code, or the request kind. In date_time_in_document the line end inside
  // the date is removed without a space, giving 2012-01-0108:00:00, and the first of the two
  // DATE_TIME elements is used. An SFDM_ERROR that is refused stays refused even if a complete
  // DATE_TIME follows it.
  const VerdictCase cases[] = {
      {"date_time_only", MesRequestKind::Start, "<DATE_TIME>2012-01-01 08:00:00</DATE_TIME>", true,
       kId + ",2012-01-01 08:00:00"},
      {"date_time_in_document", MesRequestKind::Start,
       "<PRODUCTION_RESPONSE>\r\n<DATE_TIME>2012-01-01\n08:00:00</DATE_TIME><DATE_TIME>later</DATE_TIME>", true,
       kId + ",2012-01-0108:00:00"},
      {"date_time_empty", MesRequestKind::Start, "<DATE_TIME></DATE_TIME>", true, kId + ","},
      {"date_time_complete", MesRequestKind::Complete, "<DATE_TIME>2012-01-01 09:00:00</DATE_TIME>", true,
       kId + ",2012-01-01 09:00:00"},
      {"open_tag_only", MesRequestKind::Start, "<DATE_TIME>2012-01-01 08:00:00", false,
       "<DATE_TIME>2012-01-01 08:00:00"},
      {"closing_tag_first", MesRequestKind::Start, "</DATE_TIME>x<DATE_TIME>", false, "</DATE_TIME>x<DATE_TIME>"},
      {"line_ends_removed_from_refusal", MesRequestKind::Start, "no\r\nway\n", false, "noway"},
      {"empty_reply", MesRequestKind::Start, "", false, ""},
      {"sfdm_twice", MesRequestKind::Start, SfdmReply(2), true, kId},
      {"sfdm_once", MesRequestKind::Start, SfdmReply(1), false, WithoutTags(SfdmReply(1))},
      {"sfdm_three_times", MesRequestKind::Start, SfdmReply(3), false, WithoutTags(SfdmReply(3))},
      {"sfdm_without_id", MesRequestKind::Start, SfdmReply(2, false), false, WithoutTags(SfdmReply(2, false))},
      {"sfdm_without_code", MesRequestKind::Start, SfdmReply(2, true, false), false,
       WithoutTags(SfdmReply(2, true, false))},
      {"sfdm_beats_date_time", MesRequestKind::Start,
       "<SFDM_ERROR><MESSAGE>busy</MESSAGE></SFDM_ERROR><DATE_TIME>2012</DATE_TIME>", false,
       "busy<DATE_TIME>2012</DATE_TIME>"},
      {"complete_sfdm_twice", MesRequestKind::Complete, SfdmReply(2), false, WithoutTags(SfdmReply(2))},
      {"complete_sfdm_with_date_time", MesRequestKind::Complete,
       "<SFDM_ERROR><MESSAGE>m</MESSAGE></SFDM_ERROR><DATE_TIME>2012</DATE_TIME>", false,
       "m<DATE_TIME>2012</DATE_TIME>"},
      {"error_text_is_refusal", MesRequestKind::Start, "error, no this page !", false, "error, no this page !"},
  };
  for (const VerdictCase& c : cases) {
    // The old text must be replaced in every row, also by the empty message of empty_reply.
    std::string message = "stale";
    EXPECT_EQ(station::JudgeMesReply(c.kind, c.reply, kId, kOp, message), c.accepted) << c.name;
    EXPECT_EQ(message, c.message) << c.name;
  }
}

// The quoted operation is counted without overlaps: with OPERATION "A"
// the text "A""A" holds it twice, not three times.
TEST(MesVerdict, QuotedOperationCountedWithoutOverlap) {
  std::string message;
  const std::string id = "ID1";
  // The reply has no MESSAGE element and no closing tag, so the opening SFDM_ERROR tag, the code,
  // the quoted ID and two quoted operations are enough. The message is then the bare ID.
  EXPECT_TRUE(station::JudgeMesReply(MesRequestKind::Start, "<SFDM_ERROR>13961 \"ID1\" \"A\"\"A\"", id, "A", message));
  EXPECT_EQ(message, id);
  // A third quoted operation turns the same reply into a refusal: the count must be exactly two,
  // not at least two.
  EXPECT_FALSE(station::JudgeMesReply(MesRequestKind::Start, "<SFDM_ERROR>13961 \"ID1\" \"A\"\"A\"\"A\"", id, "A",
                                      message));
}

TEST(MesDocument, StartAndCompleteExactBytes) {
  std::string doc, error;
  // Every value but the operation ends in white space, which must not reach the document. The
  // blank inside "OP A" stays, and is sent as a plain blank, not form-encoded.
  ASSERT_TRUE(station::BuildMesDocument(MesRequestKind::Start, "P356938035643809 \t\r\n", "S1 ", "RES-1\t",
                                        "OP A", "user\n", doc, error));
  EXPECT_EQ(doc,
            "message=<PRODUCTION_REQUEST><START><SFC_LIST><SFC><SITE>S1</SITE><ACTIVITY>XML</ACTIVITY>"
            "<ID>P356938035643809</ID><RESOURCE>RES-1</RESOURCE><OPERATION>OP A</OPERATION><USER>user</USER>"
            "</SFC></SFC_LIST></START></PRODUCTION_REQUEST>");
  EXPECT_TRUE(error.empty());

  // Empty values are valid: their elements are written empty rather than left out. The same doc
  // string is reused, so this also shows that it is overwritten, not appended to.
  ASSERT_TRUE(station::BuildMesDocument(MesRequestKind::Complete, "ID", "", "", "", "", doc, error));
  EXPECT_EQ(doc,
            "message=<PRODUCTION_REQUEST><COMPLETE><SFC_LIST><SFC><SITE></SITE><ACTIVITY>XML</ACTIVITY><ID>ID</ID>"
            "<RESOURCE></RESOURCE><OPERATION></OPERATION><USER></USER></SFC></SFC_LIST></COMPLETE>"
            "</PRODUCTION_REQUEST>");
}

// Characters that are valid text go out untouched; characters that would
// change the document or the form are refused, never rewritten. A '+'
// would reach the server as a space (form decoding).
TEST(MesDocument, UnsafeValuesRefusedValidOnesKept) {
  std::string doc, error;
  ASSERT_TRUE(station::BuildMesDocument(MesRequestKind::Start, "A>\"'-B", "S", "R", "O", "U", doc, error));
  EXPECT_NE(doc.find("<ID>A>\"'-B</ID>"), std::string::npos);

  // Each row has exactly one bad value, so the field named in the error is unambiguous. In a form
  // body '&' would start a new field and '%' an escape, while '<' would open a tag in the
  // document.
  const struct {
    const char* id;
    const char* site;
    const char* resource;
    const char* operation;
    const char* user;
    const char* field;
  } refused[] = {
      {"P1</ID><X>", "S", "R", "O", "U", "ID"},
      {"P1&x=1", "S", "R", "O", "U", "ID"},
      {"P1%3C", "S", "R", "O", "U", "ID"},
      {"P1+2", "S", "R", "O", "U", "ID"},
      {"P1", "R&D", "R", "O", "U", "SITE"},
      {"P1", "S+1", "R", "O", "U", "SITE"},
      {"P1", "S", "FLASH+01", "O", "U", "RESOURCE"},
      {"P1", "S", "R", "<OP>", "U", "OPERATION"},
      {"P1", "S", "R", "DOWN+LOAD", "U", "OPERATION"},
      {"P1", "S", "R", "O", "line+1", "USER"},
  };
  for (const auto& r : refused) {
    // A refused build must empty doc, so that a caller who ignores the result does not hold an
    // earlier unit's document.
    doc = "old";
    EXPECT_FALSE(
        station::BuildMesDocument(MesRequestKind::Start, r.id, r.site, r.resource, r.operation, r.user, doc, error))
        << r.field;
    EXPECT_EQ(error, std::string("MES request not sent: invalid character in ") + r.field);
    EXPECT_TRUE(doc.empty());
  }
}

TEST(MesDocument, RefusedValueSendsNothingAndExplains) {
  // The URL is well formed, so "URL error" cannot be the answer, and an attempt to connect to it
  // would leave a different text than the one expected below.
  std::strcpy(station::MesUrl, "http://127.0.0.1:1/never");
  char message[station::kMesMessageSize];
  // The buffer starts without any NUL, so the comparison below holds only if MesStart ends the
  // string itself.
  std::memset(message, 'x', sizeof message);
  EXPECT_FALSE(station::MesStart("P<1>", "S", "R", "O", "U", "pw", message));
  EXPECT_STREQ(message, "MES request not sent: invalid character in ID");
  station::MesUrl[0] = '\0';
}

// Leading and inner blanks are kept, and a null pointer counts as empty text. The set of trimmed
// characters includes vertical tab and form feed.
TEST(MesDocument, TrimRightOnlyTrailingWhiteSpace) {
  EXPECT_EQ(station::TrimRight(" a b \t\r\n\v\f"), " a b");
  EXPECT_EQ(station::TrimRight(""), "");
  EXPECT_EQ(station::TrimRight(nullptr), "");
  EXPECT_EQ(station::TrimRight("\xB2\xE2\xCA\xD4 "), "\xB2\xE2\xCA\xD4");  // double-byte text kept whole
}

TEST(MesRequest, EmptyOrBadUrlIsUrlError) {
  // In turn: no text, no scheme, no host, port 0, a scheme that is not HTTP, and a blank in the
  // host. All give the same fixed text, which replaces what reply held.
  for (const char* url : {"", "127.0.0.1/mes", "http://", "http://host:0/", "mailto://x", "http://a b/"}) {
    std::string reply = "stale";
    EXPECT_FALSE(station::PostMesRequest(url, "message=x", reply)) << url;
    EXPECT_EQ(reply, "URL error") << url;
  }
  // An empty MesUrl refuses every phone with that text.
  station::MesUrl[0] = '\0';
  char message[station::kMesMessageSize] = {};
  // The values are valid for a document, so the empty URL alone causes the refusal, and its text
  // arrives through the caller's buffer.
  EXPECT_FALSE(station::MesStart("P1", "S", "R", "O", "U", "pw", message));
  EXPECT_STREQ(message, "URL error");
  EXPECT_FALSE(station::MesComplete("P1", "S", "R", "O", "U", "pw", message));
  EXPECT_STREQ(message, "URL error");
}

// CopyMesUrls writes two globals, so they are emptied both before and after each test; TearDown
// simply runs SetUp again.
class CopyMesUrlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    station::MesUrl[0] = '\0';
    station::MesSecondaryUrl[0] = '\0';
  }
  void TearDown() override { SetUp(); }
  char message[station::kMesMessageSize] = {};
};

TEST_F(CopyMesUrlsTest, LengthLimits) {
  const std::string u255 = "http://h/" + std::string(255 - 9, 'a');
  const std::string u256 = u255 + "b";
  ASSERT_EQ(u255.size(), 255u);

  // Success must clear the message, not just leave it alone, so stale text is put there first.
  std::strcpy(message, "stale");
  EXPECT_TRUE(station::CopyMesUrls(u255.c_str(), u255.c_str(), message));
  EXPECT_STREQ(message, "");
  EXPECT_EQ(std::string(station::MesUrl), u255);
  EXPECT_EQ(std::string(station::MesSecondaryUrl), u255);

  EXPECT_FALSE(station::CopyMesUrls(u256.c_str(), "", message));
  EXPECT_STREQ(message, station::kMesUrlTooLong);
  // An empty first URL passes its check, which leaves the second URL as the one reported.
  EXPECT_FALSE(station::CopyMesUrls("", u256.c_str(), message));
  EXPECT_STREQ(message, station::kMesSecondUrlTooLong);
  EXPECT_FALSE(station::CopyMesUrls(u256.c_str(), u256.c_str(), message));
  EXPECT_STREQ(message, station::kMesUrlTooLong);  // the first URL is tested first
}

TEST_F(CopyMesUrlsTest, EmptyUrlsLeaveEmptyCopies) {
  std::strcpy(message, "stale");
  EXPECT_TRUE(station::CopyMesUrls("", "", message));
  EXPECT_STREQ(message, "");
  EXPECT_STREQ(station::MesUrl, "");
  EXPECT_STREQ(station::MesSecondaryUrl, "");
}

#ifdef _WIN32
// The two messages are the code page 936 form of their texts.
TEST(CopyMesUrlsText, CodePage936Bytes) {
  // 65001 is UTF-8. The constants are compared with converted readable text, so a single wrong
  // byte in either of them fails the test.
  EXPECT_EQ(station::ConvertCodePage(u8"MES接口的URL（第一个参数）过长，超过255个字节。", 65001, 936),
            station::kMesUrlTooLong);
  EXPECT_EQ(station::ConvertCodePage(u8"附属服务器接口的URL（第二个参数）过长，超过255个字节。", 65001, 936),
            station::kMesSecondUrlTooLong);
}

TEST(ConvertCodePageTest, Utf8ToAnsiPages) {
  // The two UTF-8 bytes of the accented letter become one byte in page 1252; below, two characters
  // of three bytes each become two of two bytes in page 936.
  EXPECT_EQ(station::ConvertCodePage("caf\xC3\xA9", 65001, 1252), "caf\xE9");
  EXPECT_EQ(station::ConvertCodePage("\xE6\xB5\x8B\xE8\xAF\x95", 65001, 936), "\xB2\xE2\xCA\xD4");
  EXPECT_EQ(station::ConvertCodePage("", 65001, 936), "");
}
#endif
