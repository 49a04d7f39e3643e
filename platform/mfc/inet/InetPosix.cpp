// Native back end of the HTTP classes: HTTP/1.1 over a POSIX socket, one
// connection per request. It sends what the WinINet back end sends in
// substance (request line, the caller's headers, Host, Content-Length, the
// body) and reads a reply framed by Content-Length, chunks or the close.
#include "ErrorText.h"
#include "InetClasses.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <utility>

namespace inet {
namespace {

// WinINet's defaults for connecting and for waiting on the reply.
constexpr int kConnectTimeoutMs = 60000;
// Limits each single wait, in SendAll as well as in Receive, and not the whole exchange: a peer
// that sends one byte every 29 seconds does not run into it.
constexpr int kReceiveTimeoutMs = 30000;

struct ErrorText {
  DWORD code;
  const char* text;
};

const ErrorText kErrorTexts[] = {
    {ERROR_INTERNET_TIMEOUT, "The operation timed out\r\n"},
    {ERROR_INTERNET_NAME_NOT_RESOLVED, "The server name or address could not be resolved\r\n"},
    {ERROR_INTERNET_CANNOT_CONNECT, "The attempt to connect to the server failed.\r\n"},
    {ERROR_INTERNET_CONNECTION_ABORTED, "The connection with the server was terminated abnormally\r\n"},
    {ERROR_HTTP_INVALID_SERVER_RESPONSE, "The server returned an invalid or unrecognized response\r\n"},
};

[[noreturn]] void Fail(DWORD code, std::string detail = std::string()) {
  throw CInternetException(code, std::move(detail));
}

// Waits for `events` on the socket; a signal that interrupts the wait does
// not shorten it. True when the socket is ready within the time.
bool WaitFor(int fd, short events, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, events, 0};
    // Once the deadline has passed the timeout is held at 0, which still looks at the socket once;
    // a negative value would make poll wait without limit.
    const int r = poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    // Poll also returns 1 for an error or hang-up alone, so true does not mean success; the
    // caller's next socket call brings out the error.
    if (r >= 0 || errno != EINTR) return r == 1;
  }
}

class Socket {
 public:
  Socket() = default;
  ~Socket() { Close(); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // Tries the resolved addresses in order and keeps the first that connects. Each has the full
  // connect time to itself, so three silent addresses can take 180 seconds.
  void Connect(const std::string& host, INTERNET_PORT port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    char service[8];
    std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(port));
    if (getaddrinfo(host.c_str(), service, &hints, &list) != 0 || !list) Fail(ERROR_INTERNET_NAME_NOT_RESOLVED);
    for (addrinfo* a = list; a && fd_ < 0; a = a->ai_next) {
      int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
      if (fd < 0) continue;
      int rc = connect(fd, a->ai_addr, a->ai_addrlen);
      if (rc != 0 && errno == EINPROGRESS) {
        int err = 0;
        socklen_t len = sizeof err;
        // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded.
        if (WaitFor(fd, POLLOUT, kConnectTimeoutMs) && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 &&
            err == 0) {
          rc = 0;
        }
      }
      if (rc == 0) {
        fd_ = fd;
      } else {
        close(fd);
      }
    }
    // Freed before Fail can throw, or the list would leak.
    freeaddrinfo(list);
    if (fd_ < 0) Fail(ERROR_INTERNET_CANNOT_CONNECT);
  }

  void SendAll(const char* data, size_t size) {
    while (size > 0) {
      // MSG_NOSIGNAL turns a write to a closed connection into an error return, where SIGPIPE
      // would by default end the process. A send may take only part of the data, hence the loop.
      ssize_t n = send(fd_, data, size, MSG_NOSIGNAL);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!WaitFor(fd_, POLLOUT, kReceiveTimeoutMs)) Fail(ERROR_INTERNET_TIMEOUT);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail(ERROR_INTERNET_CONNECTION_ABORTED);
      data += n;
      size -= static_cast<size_t>(n);
    }
  }

  // Some bytes, or 0 at the peer's close.
  size_t Receive(char* buffer, size_t size) {
    for (;;) {
      ssize_t n = recv(fd_, buffer, size, 0);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno == EINTR) continue;
      if (errno == ECONNRESET) Fail(ERROR_INTERNET_CONNECTION_ABORTED, "the server reset the connection");
      if (errno != EAGAIN && errno != EWOULDBLOCK) Fail(ERROR_INTERNET_CONNECTION_ABORTED);
      if (!WaitFor(fd_, POLLIN, kReceiveTimeoutMs)) Fail(ERROR_INTERNET_TIMEOUT);
    }
  }

  void Close() {
    if (fd_ >= 0) close(fd_);
    // Resetting to -1 makes a second Close, such as the destructor's after an explicit one, do
    // nothing.
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

bool SameName(const std::string& line, const std::string& name) {
  const size_t colon = line.find(':');
  // The colon must stand right after the name: "content-length: 5" matches "Content-Length"
  // because its colon is at 14, the name's size, and case is ignored.
  return colon != std::string::npos && colon == name.size() && strncasecmp(line.c_str(), name.c_str(), colon) == 0;
}

std::string HeaderName(const std::string& line) { return line.substr(0, line.find(':')); }

const char kHeadCut[] = "the reply ended inside its headers";
const char kChunkCut[] = "the reply ended before its last chunk";

std::string BodyCut(uint64_t received, uint64_t length) {
  return "the reply ended after " + std::to_string(received) + " of its " + std::to_string(length) + " body bytes";
}

}  // namespace

BOOL CInternetException::GetErrorMessage(char* text, UINT max) const {
  if (!text || max == 0) return FALSE;
  const char* platform = nullptr;
  for (const ErrorText& e : kErrorTexts) {
    if (e.code == m_dwError) platform = e.text;
  }
  return WriteErrorText(platform, m_dwError, m_detail, text, max);
}

struct CInternetSession::Impl {
  std::string agent;
  bool open = true;
};

struct CHttpConnection::Impl {
  std::string server;
  INTERNET_PORT port = 0;
  std::string agent;
  bool open = true;
};

struct CHttpFile::Impl {
  std::string verb;
  std::string object;
  std::string server;
  INTERNET_PORT port = 0;
  std::string agent;
  std::vector<std::string> headers;  // without line ends
  Socket socket;
  bool sent = false;
  DWORD status = 0;

  // Reply framing.
  std::string pending;  // bytes received and not yet handed out
  bool peerClosed = false;
  bool chunked = false;
  bool untilClose = false;
  uint64_t remaining = 0;  // of the body, or of the current chunk
  uint64_t length = 0;     // Content-Length
  uint64_t received = 0;   // body bytes handed out
  bool done = false;

  // False means only that the peer has closed; timeouts and socket errors leave as exceptions.
  bool Fill() {
    if (peerClosed) return false;
    char buf[4096];
    size_t n = socket.Receive(buf, sizeof buf);
    if (n == 0) {
      peerClosed = true;
      return false;
    }
    pending.append(buf, n);
    return true;
  }

  // The next line; the peer's close before its end fails with `code` and
  // `cut`.
  std::string ReadLine(DWORD code, const char* cut) {
    size_t eol;
    while ((eol = pending.find("\r\n")) == std::string::npos) {
      if (!Fill()) Fail(code, cut);
    }
    std::string line = pending.substr(0, eol);
    pending.erase(0, eol + 2);
    return line;
  }

  void ReadHead() {
    for (;;) {
      while (pending.empty() && Fill()) {
      }
      if (pending.empty()) Fail(ERROR_HTTP_INVALID_SERVER_RESPONSE, "the server closed the connection without a reply");
      const std::string statusLine = ReadLine(ERROR_HTTP_INVALID_SERVER_RESPONSE, kHeadCut);
      unsigned code = 0;
      if (std::sscanf(statusLine.c_str(), "HTTP/%*u.%*u %3u", &code) != 1) Fail(ERROR_HTTP_INVALID_SERVER_RESPONSE);
      bool hasLength = false;
      for (;;) {
        const std::string line = ReadLine(ERROR_HTTP_INVALID_SERVER_RESPONSE, kHeadCut);
        if (line.empty()) break;
        if (SameName(line, "Content-Length")) {
          remaining = std::strtoull(line.c_str() + line.find(':') + 1, nullptr, 10);
          hasLength = true;
        } else if (SameName(line, "Transfer-Encoding") && strcasestr(line.c_str(), "chunked")) {
          chunked = true;
        }
      }
      if (code >= 100 && code < 200) continue;  // interim reply
      status = code;
      if (verb == "HEAD" || code == 204 || code == 304) {
        done = true;
      } else if (chunked) {
        remaining = 0;
      } else if (!hasLength) {
        untilClose = true;
      }
      length = remaining;
      if (!chunked && hasLength && remaining == 0) done = true;
      return;
    }
  }
};

CInternetSession::CInternetSession(const char* agent, DWORD_PTR, DWORD, const char*, const char*, DWORD)
    : m_impl(new Impl) {
  if (agent) m_impl->agent = agent;
}

CInternetSession::~CInternetSession() { Close(); }

// Stops new connections only; those already made hold their own copies of what they need.
void CInternetSession::Close() { m_impl->open = false; }

// Contacts no server yet. Nothing here keeps the returned object, so the caller must delete it.
CHttpConnection* CInternetSession::GetHttpConnection(const char* server, INTERNET_PORT port, const char*,
                                                     const char*) {
  if (!m_impl->open || !server || !*server) return nullptr;
  CHttpConnection* c = new CHttpConnection;
  c->m_impl.reset(new CHttpConnection::Impl);
  c->m_impl->server = server;
  c->m_impl->port = port ? port : INTERNET_DEFAULT_HTTP_PORT;
  c->m_impl->agent = m_impl->agent;
  return c;
}

CHttpConnection::~CHttpConnection() { Close(); }

void CHttpConnection::Close() {
  if (m_impl) m_impl->open = false;
}

// Only stores the request's parts; the connection is made in SendRequest. The caller owns the
// returned object.
CHttpFile* CHttpConnection::OpenRequest(const char* verb, const char* object, const char*, DWORD_PTR,
                                        const char**, const char*, DWORD) {
  if (!m_impl || !m_impl->open) return nullptr;
  CHttpFile* f = new CHttpFile;
  f->m_impl.reset(new CHttpFile::Impl);
  f->m_impl->verb = verb && *verb ? verb : "GET";
  f->m_impl->object = object && *object ? object : "/";
  f->m_impl->server = m_impl->server;
  f->m_impl->port = m_impl->port;
  f->m_impl->agent = m_impl->agent;
  return f;
}

CHttpFile::~CHttpFile() { Close(); }

void CHttpFile::Close() {
  if (m_impl) m_impl->socket.Close();
}

BOOL CHttpFile::AddRequestHeaders(const char* header, DWORD flags) {
  if (!m_impl || !header) return FALSE;
  std::string line(header);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // A line break left inside would start another header line in the request, so such text is
  // refused.
  if (line.find(':') == std::string::npos || line.find_first_of("\r\n") != std::string::npos) return FALSE;
  const std::string name = HeaderName(line);
  for (std::string& h : m_impl->headers) {
    if (SameName(h, name)) {
      if (flags & HTTP_ADDREQ_FLAG_ADD_IF_NEW) return FALSE;
      // With "Accept: a" stored, adding "Accept: b" without flags replaces it, with ADD keeps both
      // lines, and with ADD_IF_NEW is refused.
      if (!(flags & HTTP_ADDREQ_FLAG_ADD)) {
        h = line;
        return TRUE;
      }
    }
  }
  m_impl->headers.push_back(line);
  return TRUE;
}

BOOL CHttpFile::SendRequest(const char* headers, DWORD headersLength, const void* optional, DWORD optionalLength) {
  if (!m_impl) Fail(ERROR_INTERNET_CONNECTION_ABORTED);
  Impl& r = *m_impl;
  std::string head = r.verb + " " + r.object + " HTTP/1.1\r\n";
  for (const std::string& h : r.headers) head += h + "\r\n";
  if (headers && headersLength) {
    // The block may hold several lines; only its final line ends are cut, so that one can be put
    // back without making the blank line that ends the head.
    std::string extra(headers, headersLength);
    while (!extra.empty() && (extra.back() == '\n' || extra.back() == '\r')) extra.pop_back();
    if (!extra.empty()) head += extra + "\r\n";
  }
  auto has = [&r](const char* name) {
    for (const std::string& h : r.headers) {
      if (SameName(h, name)) return true;
    }
    return false;
  };
  // A User-Agent set through AddRequestHeaders takes the place of the session's agent name.
  if (!has("User-Agent") && !r.agent.empty()) head += "User-Agent: " + r.agent + "\r\n";
  char hostLine[300];
  if (r.port == INTERNET_DEFAULT_HTTP_PORT) {
    std::snprintf(hostLine, sizeof hostLine, "Host: %s\r\n", r.server.c_str());
  } else {
    std::snprintf(hostLine, sizeof hostLine, "Host: %s:%u\r\n", r.server.c_str(), static_cast<unsigned>(r.port));
  }
  head += hostLine;
  head += "Content-Length: " + std::to_string(optionalLength) + "\r\n\r\n";

  r.socket.Connect(r.server, r.port);
  r.socket.SendAll(head.data(), head.size());
  if (optional && optionalLength) r.socket.SendAll(static_cast<const char*>(optional), optionalLength);
  r.ReadHead();
  // Set only once the whole head is read, so after an exception on a first send there is no status
  // and Read throws.
  r.sent = true;
  return TRUE;
}

BOOL CHttpFile::QueryInfoStatusCode(DWORD& status) {
  status = 0;
  if (!m_impl || !m_impl->sent) return FALSE;
  status = m_impl->status;
  return TRUE;
}

UINT CHttpFile::Read(void* buffer, UINT count) {
  if (!m_impl || !m_impl->sent) Fail(ERROR_INTERNET_CONNECTION_ABORTED);
  Impl& r = *m_impl;
  if (r.done || count == 0) return 0;
  if (r.chunked && r.remaining == 0) {
    const std::string sizeLine = r.ReadLine(ERROR_INTERNET_CONNECTION_ABORTED, kChunkCut);
    char* end = nullptr;
    r.remaining = std::strtoull(sizeLine.c_str(), &end, 16);
    if (end == sizeLine.c_str()) Fail(ERROR_HTTP_INVALID_SERVER_RESPONSE);
    if (r.remaining == 0) {
      while (!r.ReadLine(ERROR_INTERNET_CONNECTION_ABORTED, kChunkCut).empty()) {
      }
      r.done = true;
      return 0;
    }
  }
  if (r.pending.empty() && !r.Fill()) {
    if (r.untilClose) {
      r.done = true;
      return 0;
    }
    if (r.chunked) Fail(ERROR_INTERNET_CONNECTION_ABORTED, kChunkCut);
    Fail(ERROR_INTERNET_CONNECTION_ABORTED, BodyCut(r.received, r.length));
  }
  uint64_t n = r.pending.size();
  if (n > count) n = count;
  if (!r.untilClose && n > r.remaining) n = r.remaining;
  std::memcpy(buffer, r.pending.data(), static_cast<size_t>(n));
  r.pending.erase(0, static_cast<size_t>(n));
  r.received += n;
  if (!r.untilClose) {
    r.remaining -= n;
    if (r.remaining == 0) {
      if (r.chunked) {
        if (!r.ReadLine(ERROR_INTERNET_CONNECTION_ABORTED, kChunkCut).empty()) Fail(ERROR_HTTP_INVALID_SERVER_RESPONSE);
      } else {
        r.done = true;
      }
    }
  }
  return static_cast<UINT>(n);
}

}  // namespace inet
