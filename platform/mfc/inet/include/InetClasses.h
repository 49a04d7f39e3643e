// Small HTTP client classes in the shape the station's MES code uses:
// a session, a connection to one server and port, and one request whose
// reply is read in pieces. Windows builds sit on WinINet; native builds
// speak HTTP/1.1 over POSIX sockets so the same code can be tested on Linux.
//
// Failures of the transport raise CInternetException (thrown by value);
// GetHttpConnection and OpenRequest return null when no handle could be made.
#pragma once

#include "WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <wininet.h>
#else
typedef uint16_t INTERNET_PORT;
typedef uintptr_t DWORD_PTR;

#define INTERNET_OPEN_TYPE_PRECONFIG 0u
#define INTERNET_FLAG_EXISTING_CONNECT 0x20000000u
#define HTTP_ADDREQ_FLAG_ADD_IF_NEW 0x10000000u
#define HTTP_ADDREQ_FLAG_ADD 0x20000000u
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443

#define ERROR_INTERNET_TIMEOUT 12002u
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007u
#define ERROR_INTERNET_CANNOT_CONNECT 12029u
#define ERROR_INTERNET_CONNECTION_ABORTED 12030u
#define ERROR_HTTP_INVALID_SERVER_RESPONSE 12152u
#endif

namespace inet {

// Scheme of a parsed URL.
enum InetService : DWORD {
  InetServiceUnknown = 0,
  InetServiceHttp,
  InetServiceHttps,
  InetServiceFtp,
  InetServiceGopher,
};

// Splits "scheme://[user[:pw]@]host[:port][/path][?query][#fragment]".
// object is the path and query ("/" when both are absent), port the given
// one or the scheme's default. False for an unknown scheme, an empty host,
// a bad port, or a URL holding blanks or control characters (they would end
// up in the request line).
BOOL ParseInternetUrl(const char* url, DWORD& service, std::string& server, std::string& object,
                      INTERNET_PORT& port);

class CInternetException {
 public:
  // `detail` says what was wrong with the reply when this layer found it
  // (a reply cut short), beyond what the error code tells.
  explicit CInternetException(DWORD error, std::string detail = std::string())
      : m_dwError(error), m_detail(std::move(detail)) {}
  DWORD GetError() const { return m_dwError; }
  const std::string& GetDetail() const { return m_detail; }
  // The platform's text for the error, then ": " and the detail if there is
  // one (the detail alone when the platform has no text); cut to max - 1
  // characters and NUL-ended. False (and "Internet error <n>") when there is
  // neither.
  BOOL GetErrorMessage(char* text, UINT max) const;

 private:
  DWORD m_dwError;
  std::string m_detail;
};

class CHttpFile;
class CInternetSession;

class CHttpConnection {
 public:
  ~CHttpConnection();
  CHttpConnection(const CHttpConnection&) = delete;
  CHttpConnection& operator=(const CHttpConnection&) = delete;

  // A request for one object; null when the platform gives no handle.
  // acceptTypes may be null; version null means the default HTTP version.
  CHttpFile* OpenRequest(const char* verb, const char* object, const char* referer = nullptr,
                         DWORD_PTR context = 1, const char** acceptTypes = nullptr,
                         const char* version = nullptr, DWORD flags = INTERNET_FLAG_EXISTING_CONNECT);
  void Close();

 private:
  friend class CInternetSession;
  CHttpConnection() = default;
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

class CHttpFile {
 public:
  ~CHttpFile();
  CHttpFile(const CHttpFile&) = delete;
  CHttpFile& operator=(const CHttpFile&) = delete;

  // One "name: value" header (a trailing "\r\n" is optional).
  BOOL AddRequestHeaders(const char* header, DWORD flags = HTTP_ADDREQ_FLAG_ADD_IF_NEW);
  // Sends the request with `optional` as its body. Throws on failure.
  BOOL SendRequest(const char* headers, DWORD headersLength, const void* optional, DWORD optionalLength);
  // Status code of the reply; false when it cannot be had.
  BOOL QueryInfoStatusCode(DWORD& status);
  // Up to `count` body bytes; 0 at the end of the body. Throws on failure,
  // and when the reply ends before its body is whole.
  UINT Read(void* buffer, UINT count);
  void Close();

 private:
  friend class CHttpConnection;
  CHttpFile() = default;
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

class CInternetSession {
 public:
  // Throws when the platform refuses a session.
  CInternetSession(const char* agent = nullptr, DWORD_PTR context = 1,
                   DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG, const char* proxyName = nullptr,
                   const char* proxyBypass = nullptr, DWORD flags = 0);
  ~CInternetSession();
  CInternetSession(const CInternetSession&) = delete;
  CInternetSession& operator=(const CInternetSession&) = delete;

  // A connection to server:port; null when the platform gives no handle.
  CHttpConnection* GetHttpConnection(const char* server, INTERNET_PORT port,
                                     const char* userName = nullptr, const char* password = nullptr);
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace inet
