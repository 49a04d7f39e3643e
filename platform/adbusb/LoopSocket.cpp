/*
 * Provides a TCP client socket whose operations are bounded by timeouts, on Winsock and POSIX
 * alike. Connect makes the socket non-blocking; SendAll and RecvSome then try the system call
 * first and wait in WaitFor when it would block, until a deadline on the NowMs clock. Results
 * separate a timeout, after which the socket stays open, from a connection that can no longer be
 * used.
 */
#include "LoopSocket.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mutex>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace adbusb {
namespace {
#ifdef _WIN32
const SocketHandle kNoSocket = static_cast<SocketHandle>(INVALID_SOCKET);
// call_once keeps threads that connect at the same moment from starting Winsock twice.
void StartWinsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  });
}
bool WouldBlock() { return WSAGetLastError() == WSAEWOULDBLOCK; }
#else
const SocketHandle kNoSocket = -1;
// An interrupted call counts as would-block, so the loops wait and try again instead of reporting
// a closed connection.
bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }
#endif

// Testing for a passed deadline first keeps the unsigned subtraction from wrapping to a huge wait.
uint32_t Remaining(uint64_t deadline) {
  const uint64_t now = NowMs();
  return now >= deadline ? 0 : static_cast<uint32_t>(deadline - now);
}
}  // namespace

// The steady clock does not jump when the system time is changed. Its values are useful just for
// differences and deadlines.
uint64_t NowMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

bool ParseHostPort(const std::string& text, std::string* host, uint16_t* port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
  char* end = nullptr;
  const unsigned long p = std::strtoul(text.c_str() + colon + 1, &end, 10);
  if (*end != '\0' || p == 0 || p > 65535) return false;
  *host = text.substr(0, colon);
  *port = static_cast<uint16_t>(p);
  return true;
}

LoopSocket::~LoopSocket() { Close(); }

bool LoopSocket::IsOpen() const { return fd_ != kNoSocket; }

// May be called repeatedly, because fd_ is reset after the first close.
void LoopSocket::Close() {
  if (fd_ == kNoSocket) return;
#ifdef _WIN32
  closesocket(fd_);
#else
  ::close(fd_);
#endif
  fd_ = kNoSocket;
}

bool LoopSocket::Connect(const std::string& host, uint16_t port, uint32_t timeoutMs) {
  Close();
#ifdef _WIN32
  StartWinsock();
#endif
  sockaddr_in addr;
  std::memset(&addr, 0, sizeof addr);
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  // Accepts dotted IPv4 addresses; names such as "localhost" are not resolved and fail.
  if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return false;
  SocketHandle s = static_cast<SocketHandle>(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (s == kNoSocket) return false;
  // Stored before connecting, since WaitFor and Close work on fd_.
  fd_ = s;
#ifdef _WIN32
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
#else
  fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
#endif
  int one = 1;
  // Turns off Nagle's algorithm, so a small frame is not held back waiting for an acknowledgement.
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
#ifdef _WIN32
    const bool pending = WSAGetLastError() == WSAEWOULDBLOCK;
#else
    const bool pending = errno == EINPROGRESS;
#endif
    if (!pending || !WaitFor(true, timeoutMs)) {
      Close();
      return false;
    }
    // A socket can also become ready because the connect failed; SO_ERROR tells the two apart.
    int error = 0;
#ifdef _WIN32
    int len = sizeof error;
#else
    socklen_t len = sizeof error;
#endif
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len) != 0 || error != 0) {
      Close();
      return false;
    }
  }
  return true;
}

// True means ready or in error; the next socket call finds out which.
bool LoopSocket::WaitFor(bool writable, uint32_t timeoutMs) {
#ifdef _WIN32
  fd_set set;
  FD_ZERO(&set);
  FD_SET(static_cast<SOCKET>(fd_), &set);
  // Winsock reports a failed connect in this set, not in the writable one.
  fd_set errors;
  FD_ZERO(&errors);
  FD_SET(static_cast<SOCKET>(fd_), &errors);
  timeval tv;
  // 2500 ms becomes 2 s and 500000 us.
  tv.tv_sec = static_cast<long>(timeoutMs / 1000);
  tv.tv_usec = static_cast<long>((timeoutMs % 1000) * 1000);
  const int r = select(0, writable ? nullptr : &set, writable ? &set : nullptr, &errors, &tv);
  return r > 0;
#else
  pollfd p;
  p.fd = fd_;
  p.events = writable ? POLLOUT : POLLIN;
  p.revents = 0;
  int r;
  do {
    // Capped at the largest int, because a negative timeout makes poll wait forever.
    r = ::poll(&p, 1, static_cast<int>(timeoutMs > 0x7fffffffu ? 0x7fffffffu : timeoutMs));
  } while (r < 0 && errno == EINTR);
  return r > 0;
#endif
}

// Sends a and then b as one stream. After a timeout, sentAny tells the caller whether some bytes
// have already left, in which case starting over would corrupt the stream.
IoResult LoopSocket::SendAll(const void* a, size_t aLen, const void* b, size_t bLen, uint32_t timeoutMs,
                             bool* sentAny) {
  if (sentAny) *sentAny = false;
  if (fd_ == kNoSocket) return IoResult::kClosed;
  const uint64_t deadline = NowMs() + timeoutMs;
  const char* pa = static_cast<const char*>(a);
  const char* pb = static_cast<const char*>(b);
  while (aLen + bLen > 0) {
#ifdef _WIN32
    WSABUF bufs[2];
    DWORD count = 0;
    if (aLen) {
      bufs[count].buf = const_cast<char*>(pa);
      bufs[count].len = static_cast<ULONG>(aLen);
      ++count;
    }
    if (bLen) {
      bufs[count].buf = const_cast<char*>(pb);
      bufs[count].len = static_cast<ULONG>(bLen);
      ++count;
    }
    DWORD sent = 0;
    const bool ok = WSASend(fd_, bufs, count, &sent, 0, nullptr, nullptr) == 0;
    const long n = ok ? static_cast<long>(sent) : -1;
#else
    iovec iov[2];
    int count = 0;
    if (aLen) iov[count++] = {const_cast<char*>(pa), aLen};
    if (bLen) iov[count++] = {const_cast<char*>(pb), bLen};
    msghdr msg;
    std::memset(&msg, 0, sizeof msg);
    msg.msg_iov = iov;
    msg.msg_iovlen = static_cast<size_t>(count);
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that
    // could end the process.
    const ssize_t n = ::sendmsg(fd_, &msg, MSG_NOSIGNAL);
#endif
    if (n < 0) {
      if (!WouldBlock()) return IoResult::kClosed;
      const uint32_t left = Remaining(deadline);
      if (left == 0 || !WaitFor(true, left)) return IoResult::kTimeout;
      continue;
    }
    size_t done = static_cast<size_t>(n);
    if (done > 0 && sentAny) *sentAny = true;
    // A send may stop anywhere. With 4 bytes in a, 100 in b and 10 sent, a is finished and b moves
    // on by 6, leaving 94.
    const size_t fromA = done < aLen ? done : aLen;
    pa += fromA;
    aLen -= fromA;
    done -= fromA;
    pb += done;
    bLen -= done;
  }
  return IoResult::kDone;
}

// Returns as soon as some bytes arrive, possibly fewer than len. len must not be 0, because the
// resulting 0 from recv would be taken for a close.
IoResult LoopSocket::RecvSome(void* buffer, size_t len, uint32_t timeoutMs, size_t* got) {
  *got = 0;
  if (fd_ == kNoSocket) return IoResult::kClosed;
  const uint64_t deadline = NowMs() + timeoutMs;
  for (;;) {
#ifdef _WIN32
    const int n = recv(fd_, static_cast<char*>(buffer), static_cast<int>(len > 0x7fffffff ? 0x7fffffff : len), 0);
#else
    const ssize_t n = ::recv(fd_, buffer, len, 0);
#endif
    if (n > 0) {
      *got = static_cast<size_t>(n);
      return IoResult::kDone;
    }
    // Zero bytes means the peer has ended its side of the connection.
    if (n == 0) return IoResult::kClosed;
    if (!WouldBlock()) return IoResult::kClosed;
    const uint32_t left = Remaining(deadline);
    if (left == 0 || !WaitFor(false, left)) return IoResult::kTimeout;
  }
}

}  // namespace adbusb
