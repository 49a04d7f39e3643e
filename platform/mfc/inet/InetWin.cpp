// WinINet back end of the HTTP classes. WinINet takes the close of a
// connection as the end of any body and builds the reply's headers anew
// from the lines it got, so a reply cut short reads like a whole one; the
// checks here refuse what it does show of a cut: a body shorter than its
// Content-Length, a read error, a reply without a status, and an empty
// body whose length was never given (what a reply cut inside its headers
// or right after them looks like).
#include "ErrorText.h"
#include "InetClasses.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace inet {

struct CInternetSession::Impl {
  HINTERNET handle = nullptr;
  // Handed to InternetConnectA for each connection opened from this session; OpenRequest takes its
  // own context value instead.
  DWORD_PTR context = 0;
};

struct CHttpConnection::Impl {
  HINTERNET handle = nullptr;
};

struct CHttpFile::Impl {
  HINTERNET handle = nullptr;
  bool noBody = false;      // HEAD, 1xx, 204, 304
  bool hasLength = false;
  uint64_t length = 0;      // Content-Length
  uint64_t received = 0;    // body bytes handed out
  bool ended = false;
};

namespace {
void CloseHandleOnce(HINTERNET& handle) {
  if (handle) {
    InternetCloseHandle(handle);
    handle = nullptr;
  }
}

// A header of the reply as text; false when the reply has none.
bool QueryText(HINTERNET h, DWORD what, std::string& value) {
  char buf[256];
  DWORD size = sizeof buf - 1;
  DWORD index = 0;
  if (!HttpQueryInfoA(h, what, buf, &size, &index)) return false;
  value.assign(buf, size);
  return true;
}

std::string BodyCut(uint64_t received, uint64_t length) {
  return "the reply ended after " + std::to_string(received) + " of its " + std::to_string(length) + " body bytes";
}
}  // namespace

BOOL CInternetException::GetErrorMessage(char* text, UINT max) const {
  if (!text || max == 0) return FALSE;
  text[0] = '\0';
  // The whole text first, then cut: a short buffer must not lose the text.
  char* whole = nullptr;
  const DWORD kFlags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD n = FormatMessageA(kFlags | FORMAT_MESSAGE_FROM_HMODULE, GetModuleHandleA("wininet.dll"), m_dwError, 0,
                           reinterpret_cast<char*>(&whole), 0, nullptr);
  if (n == 0) {
    n = FormatMessageA(kFlags | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, m_dwError, 0, reinterpret_cast<char*>(&whole),
                       0, nullptr);
  }
  const BOOL written = WriteErrorText(n && whole ? whole : nullptr, m_dwError, m_detail, text, max);
  if (whole) LocalFree(whole);
  return written;
}

CInternetSession::CInternetSession(const char* agent, DWORD_PTR context, DWORD accessType,
                                   const char* proxyName, const char* proxyBypass, DWORD flags)
    : m_impl(new Impl) {
  m_impl->context = context;
  m_impl->handle = InternetOpenA(agent, accessType, proxyName, proxyBypass, flags);
  // The destructor does not run when a constructor throws; m_impl is already built, so its
  // unique_ptr frees the Impl, and there is no handle to close.
  if (!m_impl->handle) throw CInternetException(GetLastError());
}

CInternetSession::~CInternetSession() { Close(); }

void CInternetSession::Close() { CloseHandleOnce(m_impl->handle); }

CHttpConnection* CInternetSession::GetHttpConnection(const char* server, INTERNET_PORT port,
                                                     const char* userName, const char* password) {
  if (!m_impl->handle) return nullptr;
  // The session's handle is the parent of the new one. The error is not turned into an exception
  // here: the caller gets null.
  HINTERNET h = InternetConnectA(m_impl->handle, server, port, userName, password, INTERNET_SERVICE_HTTP, 0,
                                 m_impl->context);
  if (!h) return nullptr;
  // The constructor is private and leaves m_impl empty, which is why Close and OpenRequest test
  // m_impl as well as the handle. The caller owns the returned object and must delete it.
  CHttpConnection* c = new CHttpConnection;
  c->m_impl.reset(new CHttpConnection::Impl);
  c->m_impl->handle = h;
  return c;
}

CHttpConnection::~CHttpConnection() { Close(); }

void CHttpConnection::Close() {
  if (m_impl) CloseHandleOnce(m_impl->handle);
}

CHttpFile* CHttpConnection::OpenRequest(const char* verb, const char* object, const char* referer,
                                        DWORD_PTR context, const char** acceptTypes, const char* version,
                                        DWORD flags) {
  if (!m_impl || !m_impl->handle) return nullptr;
  HINTERNET h = HttpOpenRequestA(m_impl->handle, verb, object, version, referer, acceptTypes, flags, context);
  if (!h) return nullptr;
  CHttpFile* f = new CHttpFile;
  f->m_impl.reset(new CHttpFile::Impl);
  f->m_impl->handle = h;
  f->m_impl->noBody = verb && std::strcmp(verb, "HEAD") == 0;
  return f;
}

CHttpFile::~CHttpFile() { Close(); }

void CHttpFile::Close() {
  if (m_impl) CloseHandleOnce(m_impl->handle);
}

BOOL CHttpFile::AddRequestHeaders(const char* header, DWORD flags) {
  if (!m_impl || !m_impl->handle || !header) return FALSE;
  return HttpAddRequestHeadersA(m_impl->handle, header, static_cast<DWORD>(std::strlen(header)), flags);
}

BOOL CHttpFile::SendRequest(const char* headers, DWORD headersLength, const void* optional,
                            DWORD optionalLength) {
  if (!m_impl || !m_impl->handle) throw CInternetException(ERROR_INVALID_HANDLE);
  Impl& r = *m_impl;
  if (!HttpSendRequestA(r.handle, headers, headersLength, const_cast<void*>(optional), optionalLength)) {
    throw CInternetException(GetLastError());
  }
  // A connection closed before any reply still "succeeds", with status 0.
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!HttpQueryInfoA(r.handle, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) ||
      status == 0) {
    throw CInternetException(ERROR_HTTP_INVALID_SERVER_RESPONSE, "the server closed the connection without a reply");
  }
  if (status < 200 || status == 204 || status == 304) r.noBody = true;
  std::string value;
  if (QueryText(r.handle, HTTP_QUERY_CONTENT_LENGTH, value)) {
    char* end = nullptr;
    r.length = std::strtoull(value.c_str(), &end, 10);
    r.hasLength = end != value.c_str();
  }
  return TRUE;
}

BOOL CHttpFile::QueryInfoStatusCode(DWORD& status) {
  status = 0;
  if (!m_impl || !m_impl->handle) return FALSE;
  // With HTTP_QUERY_FLAG_NUMBER the reply is a DWORD and not text, so the size passed in must be
  // that of a DWORD.
  DWORD size = sizeof(status);
  return HttpQueryInfoA(m_impl->handle, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
}

UINT CHttpFile::Read(void* buffer, UINT count) {
  if (!m_impl || !m_impl->handle) throw CInternetException(ERROR_INVALID_HANDLE);
  Impl& r = *m_impl;
  if (r.ended || count == 0) return 0;
  // Bytes past the Content-Length are none of the body.
  if (r.hasLength && r.length - r.received < count) count = static_cast<UINT>(r.length - r.received);
  DWORD got = 0;
  if (count > 0 && !InternetReadFile(r.handle, buffer, count, &got)) {
    const DWORD error = GetLastError();
    throw CInternetException(error, "reading the reply failed after " + std::to_string(r.received) + " body bytes");
  }
  r.received += got;
  if (got > 0) return got;
  r.ended = true;
  if (r.hasLength && r.received < r.length) {
    throw CInternetException(ERROR_INTERNET_CONNECTION_ABORTED, BodyCut(r.received, r.length));
  }
  if (!r.hasLength && !r.noBody && r.received == 0) {
    throw CInternetException(ERROR_HTTP_INVALID_SERVER_RESPONSE,
                             "the reply ended inside its headers or before its body");
  }
  return 0;
}

}  // namespace inet
