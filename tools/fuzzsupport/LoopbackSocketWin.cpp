// Winsock sockets of the loopback server, for Windows tests of socket
// clients run under Wine. Windows socket handles fit in 32 bits.
#include "LoopbackServer.h"
#include "LoopbackSocket.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>

namespace fuzzsupport {
namespace {
SOCKET Sock(int s) { return static_cast<SOCKET>(static_cast<unsigned>(s)); }
int Piece(size_t size) { return static_cast<int>(size > 65536 ? 65536 : size); }
}  // namespace

namespace detail {

int OpenListener(uint16_t* port) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) std::abort();
  const SOCKET l = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (l == INVALID_SOCKET) std::abort();
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof a;
  if (bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(l, 16) != 0 ||
      getsockname(l, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    std::abort();
  *port = ntohs(a.sin_port);
  return static_cast<int>(l);
}

// A listening socket cannot be shut down: closing it ends the accept.
void WakeListener(int listener) { closesocket(Sock(listener)); }

void CloseListener(int) { WSACleanup(); }

int AcceptClient(int listener) {
  for (;;) {
    const SOCKET s = accept(Sock(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET && WSAGetLastError() == WSAECONNRESET) continue;
    if (s == INVALID_SOCKET) return -1;
    // A client that stops talking must not hold the test for ever.
    const DWORD ms = 10000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
    return static_cast<int>(s);
  }
}

void CloseClient(int socket) { closesocket(Sock(socket)); }

long ReceiveSome(int socket, char* buffer, size_t size) { return recv(Sock(socket), buffer, Piece(size), 0); }

void FinishSending(int socket) { shutdown(Sock(socket), SD_SEND); }

}  // namespace detail

bool SendAll(int socket, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const int n = send(Sock(socket), p, Piece(size), 0);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void ResetOnClose(int socket) {
  const linger hard = {1, 0};
  setsockopt(Sock(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
}

}  // namespace fuzzsupport
