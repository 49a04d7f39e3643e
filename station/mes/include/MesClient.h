// The station's MES requests: START before a phone is flashed, COMPLETE
// after it succeeded. Safe to call from several worker threads at once once
// start-up has filled the settings.
#pragma once

#include <string>

namespace station {

constexpr unsigned kMesMessageSize = 1024;  // caller's message buffer

enum class MesRequestKind { Start, Complete };

// POSTs `body` as it stands to `url`. True when a reply with a status from
// 200 to 299 was read whole: `reply` holds its text in the ANSI code page.
// False with an error text in `reply` otherwise.
bool PostMesRequest(const char* url, const std::string& body, std::string& reply);

// Builds "message=<PRODUCTION_REQUEST>..." from the values with trailing
// white space removed. False, with the reason in `error`, when a value holds
// a character that would change the document or the form ('<', '&', '%', '+').
bool BuildMesDocument(MesRequestKind kind, const char* id, const char* site, const char* resource,
                      const char* operation, const char* user, std::string& document, std::string& error);

// Judges a reply text by the acceptance rules; `id` and `operation` are the
// trimmed values that went into the document.
bool JudgeMesReply(MesRequestKind kind, std::string reply, const std::string& id, const std::string& operation,
                   std::string& message);

// Trailing spaces, tabs and line ends removed.
std::string TrimRight(const char* text);

// True when the MES accepted the unit. `message` (1024 bytes) receives the
// text to show: the ID (START: with the MES's DATE_TIME) on acceptance, else
// the refusal or the error, at most 1023 characters and a NUL. `password`
// goes into no request.
bool MesStart(const char* id, const char* site, const char* resource, const char* operation, const char* user,
              const char* password, char* message);
bool MesComplete(const char* id, const char* site, const char* resource, const char* operation,
                 const char* user, const char* password, char* message);

}  // namespace station
