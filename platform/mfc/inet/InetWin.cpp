// WinINet back end of the HTTP classes.
#include "InetClasses.h"

#include <cstdio>
#include <cstring>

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
};

namespace {
// Takes the handle by reference and clears it, so an explicit Close followed by the destructor's
// Close releases it once. The null it leaves is also what the other methods test to find out that
// the object is closed.
void CloseHandleOnce(HINTERNET& handle) {
  if (handle) {
    InternetCloseHandle(handle);
    handle = nullptr;
  }
}
}  // namespace

BOOL CInternetException::GetErrorMessage(char* text, UINT max) const {
  if (!text || max == 0) return FALSE;
  text[0] = '\0';
  // The whole text first, then cut: a short buffer must not lose the text.
  char* whole = nullptr;
  // The inserts are ignored because a system text may hold placeholders such as %1, and no
  // arguments are passed to fill them.
  const DWORD kFlags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
  // WinINet keeps the texts of its own errors (12001 and up) in wininet.dll, not in the system
  // table, so the module is asked first and the system second. GetModuleHandleA adds no reference,
  // so nothing has to be released.
  DWORD n = FormatMessageA(kFlags | FORMAT_MESSAGE_FROM_HMODULE, GetModuleHandleA("wininet.dll"), m_dwError, 0,
                           reinterpret_cast<char*>(&whole), 0, nullptr);
  if (n == 0) {
    n = FormatMessageA(kFlags | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, m_dwError, 0, reinterpret_cast<char*>(&whole),
                       0, nullptr);
  }
  if (n == 0 || !whole) {
    if (whole) LocalFree(whole);
    // Even on FALSE the buffer holds a usable text with the number in it.
    std::snprintf(text, max, "Internet error %lu", static_cast<unsigned long>(m_dwError));
    return FALSE;
  }
  std::snprintf(text, max, "%s", whole);
  LocalFree(whole);
  return TRUE;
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
  // The order differs from this method's own parameters: WinINet wants the version before the
  // referer and the context last.
  HINTERNET h = HttpOpenRequestA(m_impl->handle, verb, object, version, referer, acceptTypes, flags, context);
  if (!h) return nullptr;
  CHttpFile* f = new CHttpFile;
  f->m_impl.reset(new CHttpFile::Impl);
  f->m_impl->handle = h;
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
  // WinINet takes the body as a non-const pointer, hence the cast.
  if (!HttpSendRequestA(m_impl->handle, headers, headersLength, const_cast<void*>(optional), optionalLength)) {
    throw CInternetException(GetLastError());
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
  DWORD got = 0;
  // Success with got still 0 is the end of the body; a failed read throws, so a caller can't take
  // it for the end.
  if (!InternetReadFile(m_impl->handle, buffer, count, &got)) throw CInternetException(GetLastError());
  return got;
}

}  // namespace inet
