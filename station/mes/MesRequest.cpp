// One HTTP POST to the MES.
#include "CodePage.h"
#include "InetClasses.h"
#include "MesClient.h"

#include <cstring>
#include <memory>

namespace station {
namespace {

constexpr UINT kReadPiece = 2048;
constexpr UINT kErrorTextSize = 1024;

const char* const kRequestHeaders[] = {
    "content-type: application/x-www-form-urlencoded",
    "accept-language: en-us",
    "accept-encoding: gzip, deflate",
    "user-agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon; InfoPath.1)",
    "connection: Keep-Alive",
    "cache-control: no-cache",
};

// Closes what was opened on every way out, exceptions included.
struct HttpObjects {
  std::unique_ptr<inet::CInternetSession> session;
  std::unique_ptr<inet::CHttpConnection> connection;
  std::unique_ptr<inet::CHttpFile> file;
  // Closes in the reverse order of opening, since a request depends on its connection and the
  // connection on its session. Members never set are null and are skipped.
  ~HttpObjects() {
    if (file) file->Close();
    if (connection) connection->Close();
    if (session) session->Close();
  }
};

}  // namespace

// On success the reply holds the server's answer in the ANSI code page, on failure a short error
// text, so the caller can show it either way.
bool PostMesRequest(const char* url, const std::string& body, std::string& reply) {
  reply.clear();
  DWORD service = 0;
  std::string server;
  std::string object;
  INTERNET_PORT port = 0;
  // The scheme only chooses the default port: the request is plain HTTP.
  if (!inet::ParseInternetUrl(url, service, server, object, port)) {
    reply = "URL error";
    return false;
  }

  // Declared outside the try block, so the objects are still open while the handler reads the
  // error text and close only on return.
  HttpObjects http;
  try {
    http.session.reset(new inet::CInternetSession("MES", 0, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    http.connection.reset(http.session->GetHttpConnection(server.c_str(), port, nullptr, nullptr));
    if (!http.connection) {
      reply = "Connection server error";
      return false;
    }
    http.file.reset(http.connection->OpenRequest("POST", object.c_str(), nullptr, 1, nullptr, nullptr,
                                                 INTERNET_FLAG_EXISTING_CONNECT));
    if (!http.file) {
      reply = "open request error";
      return false;
    }
    for (const char* header : kRequestHeaders) http.file->AddRequestHeaders(header, HTTP_ADDREQ_FLAG_ADD_IF_NEW);
    http.file->SendRequest(nullptr, 0, body.data(), static_cast<DWORD>(body.size()));

    DWORD status = 0;
    // Anything outside 200 to 299 fails without its body being read, for example 404.
    if (!http.file->QueryInfoStatusCode(status) || status < 200 || status > 299) {
      reply = "error, no this page !";
      return false;
    }

    std::string text;
    char piece[kReadPiece + 1] = {};
    for (;;) {
      const UINT got = http.file->Read(piece, kReadPiece);
      // A read of zero bytes marks the end of the answer; a short read does not.
      if (got == 0) break;
      text.append(piece, got);  // exactly the bytes of this read
    }
    // Converted only once the pieces are joined, because a UTF-8 character can straddle two reads:
    // one of three bytes starting at byte 2047 of a piece ends in the next.
    reply = ConvertCodePage(text, kCodePageUtf8, kCodePageAnsi);
    return true;
  } catch (const inet::CInternetException& e) {
    char message[kErrorTextSize] = {};
    e.GetErrorMessage(message, kErrorTextSize);
    reply = message;
    return false;
  }
}

}  // namespace station
