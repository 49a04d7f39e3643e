// The START and COMPLETE documents.
// Input: a kind byte, then ID, SITE, RESOURCE, OPERATION and USER separated
// by NUL bytes.
// Properties: a document that is built is one form field, "message", whose
// value a server decodes to exactly the document as sent; the document's
// markup is the fixed frame with the five values, trailing white space
// removed, as its only texts. A document is refused only for a value that
// holds a character that would change the markup or the form ('<', '&', '%',
// '+'), and the refusal names a field.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "MesClient.h"
#include "MesRules.h"

#include <string>
#include <vector>

using namespace station;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::FuzzInput in(data, size);
  const bool start = !(in.U8() & 1);
  std::string v[5];
  for (std::string& s : v) s = in.Until('\0');
  std::string document = "stale", error = "stale";
  const bool built = BuildMesDocument(start ? MesRequestKind::Start : MesRequestKind::Complete, v[0].c_str(),
                                      v[1].c_str(), v[2].c_str(), v[3].c_str(), v[4].c_str(), document, error);
  std::string trimmed[5];
  bool risky = false;
  for (int i = 0; i < 5; ++i) {
    trimmed[i] = mesfuzz::TrimmedRight(v[i]);
    risky = risky || trimmed[i].find_first_of("<&%+") != std::string::npos;
  }
  if (!built) {
    FUZZ_CHECK(risky, "a document is refused only for a value that would change it");
    FUZZ_CHECK(document.empty() && error.find("invalid character in ") != std::string::npos, "the refusal names a field");
    return 0;
  }
  FUZZ_CHECK(error.empty(), "no error text for a built document");

  const std::vector<mesfuzz::FormField> fields = mesfuzz::FormFields(document);
  FUZZ_CHECK(fields.size() == 1 && fields[0].name == "message", "the body is the one form field message");
  FUZZ_CHECK(document.compare(0, 8, "message=") == 0, "the body starts with message=");
  const std::string sent = document.substr(8);
  FUZZ_CHECK(fields[0].value == sent, "a server decodes the field to the document as sent");

  const char* kind = start ? "START" : "COMPLETE";
  const std::vector<std::string> frame = {"<PRODUCTION_REQUEST>", std::string("<") + kind + ">", "<SFC_LIST>", "<SFC>",
                                          "<SITE>", "</SITE>", "<ACTIVITY>", "</ACTIVITY>", "<ID>", "</ID>",
                                          "<RESOURCE>", "</RESOURCE>", "<OPERATION>", "</OPERATION>", "<USER>",
                                          "</USER>", "</SFC>", "</SFC_LIST>", std::string("</") + kind + ">",
                                          "</PRODUCTION_REQUEST>"};
  const mesfuzz::Markup markup = mesfuzz::ReadMarkup(sent);
  FUZZ_CHECK(markup.wellFormed && markup.tags == frame, "the markup is the fixed frame");
  const std::vector<std::pair<size_t, std::string>> texts = {
      {4, trimmed[1]}, {6, "XML"}, {8, trimmed[0]}, {10, trimmed[2]}, {12, trimmed[3]}, {14, trimmed[4]}};
  for (const auto& t : texts) FUZZ_CHECK(markup.texts[t.first] == t.second, "each value in its element, trimmed");
  for (size_t i = 0; i < markup.texts.size(); ++i) {
    const bool holdsValue = i == 4 || i == 6 || i == 8 || i == 10 || i == 12 || i == 14;
    if (!holdsValue) FUZZ_CHECK(markup.texts[i].empty(), "no text outside the elements");
  }
  return 0;
}
