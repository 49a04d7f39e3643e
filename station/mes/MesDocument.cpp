// The PRODUCTION_REQUEST document of a START or COMPLETE request.
#include "MesClient.h"

#include <cstring>

namespace station {
namespace {

struct DocumentFrame {
  const char* open;
  const char* close;
};

const DocumentFrame kStartFrame = {"<PRODUCTION_REQUEST><START><SFC_LIST><SFC>",
                                   "</SFC></SFC_LIST></START></PRODUCTION_REQUEST>"};
const DocumentFrame kCompleteFrame = {"<PRODUCTION_REQUEST><COMPLETE><SFC_LIST><SFC>",
                                      "</SFC></SFC_LIST></COMPLETE></PRODUCTION_REQUEST>"};

// The body goes out without escaping: a '<' or '&' would change the XML, a
// '&' would also end the form field, and a '%' or '+' would be decoded by
// the server's form reader ('+' to a space). Such a value is refused, never
// altered.
bool ValueIsSafe(const std::string& value) { return value.find_first_of("<&%+") == std::string::npos; }

bool IsTrailingSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string TrimRight(const char* text) {
  std::string s(text ? text : "");
  // Bytes below 0x80 are never the trail byte of a double-byte character in
  // the ANSI code pages the station meets, so a byte-wise test is safe.
  while (!s.empty() && IsTrailingSpace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

bool BuildMesDocument(MesRequestKind kind, const char* id, const char* site, const char* resource,
                      const char* operation, const char* user, std::string& document, std::string& error) {
  const struct {
    const char* name;
    std::string value;
  } fields[] = {{"ID", TrimRight(id)},
                {"SITE", TrimRight(site)},
                {"RESOURCE", TrimRight(resource)},
                {"OPERATION", TrimRight(operation)},
                {"USER", TrimRight(user)}};
  for (const auto& f : fields) {
    if (!ValueIsSafe(f.value)) {
      error = std::string("MES request not sent: invalid character in ") + f.name;
      document.clear();
      return false;
    }
  }
  const DocumentFrame& frame = kind == MesRequestKind::Start ? kStartFrame : kCompleteFrame;
  document = "message=";
  document += frame.open;
  document += "<SITE>" + fields[1].value + "</SITE>";
  document += "<ACTIVITY>XML</ACTIVITY>";
  document += "<ID>" + fields[0].value + "</ID>";
  document += "<RESOURCE>" + fields[2].value + "</RESOURCE>";
  document += "<OPERATION>" + fields[3].value + "</OPERATION>";
  document += "<USER>" + fields[4].value + "</USER>";
  document += frame.close;
  error.clear();
  return true;
}

}  // namespace station
