// START and COMPLETE requests and their verdicts.
#include "MesClient.h"

#include "MesConfig.h"

#include <cstring>

namespace station {
namespace {

void CopyMessage(const std::string& text, char* message) {
  if (!message) return;
  const size_t n = text.size() < kMesMessageSize - 1 ? text.size() : kMesMessageSize - 1;
  std::memcpy(message, text.data(), n);
  message[n] = '\0';
}

bool MesRequest(MesRequestKind kind, const char* id, const char* site, const char* resource, const char* operation,
                const char* user, char* message) {
  std::string document;
  std::string error;
  if (!BuildMesDocument(kind, id, site, resource, operation, user, document, error)) {
    CopyMessage(error, message);
    return false;
  }
  std::string reply;
  // The result is not needed: an error text holds none of the tags the
  // rules look for, so a failed request ends as a refusal with that text.
  PostMesRequest(MesUrl, document, reply);
  std::string text;
  const bool accepted = JudgeMesReply(kind, reply, TrimRight(id), TrimRight(operation), text);
  CopyMessage(text, message);
  return accepted;
}

}  // namespace

bool MesStart(const char* id, const char* site, const char* resource, const char* operation, const char* user,
              const char* /*password: goes into no request*/, char* message) {
  return MesRequest(MesRequestKind::Start, id, site, resource, operation, user, message);
}

bool MesComplete(const char* id, const char* site, const char* resource, const char* operation,
                 const char* user, const char* /*password: goes into no request*/, char* message) {
  return MesRequest(MesRequestKind::Complete, id, site, resource, operation, user, message);
}

}  // namespace station
