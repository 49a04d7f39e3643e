// The rules by which an MES reply counts as acceptance.
#include "MesClient.h"

namespace station {
namespace {

void RemoveAll(std::string& text, const std::string& what) {
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos)) {
    text.erase(pos, what.size());
  }
}

// Counts matches that do not overlap, since each search resumes behind the last match.
size_t CountFrom(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + what.size())) {
    ++count;
  }
  return count;
}

bool Contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

}  // namespace

bool JudgeMesReply(MesRequestKind kind, std::string reply, const std::string& id, const std::string& operation,
                   std::string& message) {
  // Line breaks go first, so a tag or quoted value split across lines is still found.
  RemoveAll(reply, "\n");
  RemoveAll(reply, "\r");

  // The error tag is tested before the time tags, so it decides when a reply has both. Only a
  // START can still pass here, and only with the quoted operation exactly twice, the quoted id and
  // the number 13961.
  if (Contains(reply, "<SFDM_ERROR>")) {
    // The MES's way of saying the unit already passed this operation.
    if (kind == MesRequestKind::Start && CountFrom(reply, "\"" + operation + "\"") == 2 &&
        Contains(reply, "\"" + id + "\"") && Contains(reply, "13961")) {
      message = id;
      return true;
    }
    RemoveAll(reply, "<SFDM_ERROR>");
    RemoveAll(reply, "</SFDM_ERROR>");
    RemoveAll(reply, "<MESSAGE>");
    RemoveAll(reply, "</MESSAGE>");
    message = reply;
    return false;
  }

  static const std::string kOpen = "<DATE_TIME>";
  static const std::string kClose = "</DATE_TIME>";
  const size_t open = reply.find(kOpen);
  const size_t close = reply.find(kClose);
  // The order check keeps the length passed to substr from wrapping around. For id A1 and time T
  // the message becomes "A1,T".
  if (open != std::string::npos && close != std::string::npos && open < close) {
    const size_t from = open + kOpen.size();
    message = id + "," + reply.substr(from, close - from);
    return true;
  }
  // Without a proper time the whole reply becomes the message, which also carries the error text
  // of a failed request.
  message = reply;
  return false;
}

}  // namespace station
