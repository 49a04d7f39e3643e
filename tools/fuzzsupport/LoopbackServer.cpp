/*
 * Serves loopback connections one at a time on a single thread. The constructor listens before it
 * starts that thread, so clients can connect as soon as it returns. Serve counts each connection
 * before and after its handler, and WaitIdle sleeps until the two counts match; lock_ guards them
 * and the stop flag. The free functions serve handlers on blocking sockets, carrying on after
 * interrupted calls and partial transfers.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace fuzzsupport {

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) std::abort();
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The port is left at 0, so the system picks a free one and getsockname reads it back.
  if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    std::abort();
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  // stopping_ must be set first, or Serve would take the failed accept for a real error and abort.
  // The listener is closed only after the join, while no thread can still be using its descriptor.
  shutdown(listener_, SHUT_RDWR);  // wakes the accept
  thread_.join();
  close(listener_);
}

std::string LoopbackServer::address() const { return "127.0.0.1:" + std::to_string(port_); }

void LoopbackServer::WaitIdle() {
  std::unique_lock<std::mutex> hold(lock_);
  idle_.wait(hold, [this] { return handled_ == accepted_; });
}

void LoopbackServer::Serve() {
  for (;;) {
    const int s = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0) {
      std::lock_guard<std::mutex> hold(lock_);
      // Tested before errno, because the shutdown that ends the server also shows up as a failed
      // accept.
      if (stopping_) return;
      if (errno == EINTR || errno == ECONNABORTED) continue;
      std::abort();
    }
    {
      std::lock_guard<std::mutex> hold(lock_);
      ++accepted_;
    }
    // A client that stops talking must not hold the target for ever.
    timeval tv{10, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    // Runs without lock_, so WaitIdle and the destructor are not shut out during a slow exchange.
    handler_(s);
    close(s);
    std::lock_guard<std::mutex> hold(lock_);
    ++handled_;
    idle_.notify_all();
  }
}

bool SendAll(int socket, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // MSG_NOSIGNAL turns a vanished peer into a false return instead of a SIGPIPE that would kill
    // the process.
    const ssize_t n = send(socket, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string ReceiveThrough(int socket, const std::string& end, size_t max) {
  std::string got;
  char buf[4096];
  // The limit is tested between reads, so the result can exceed max by up to 4095 bytes.
  while (got.size() < max && got.find(end) == std::string::npos) {
    const ssize_t n = recv(socket, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

std::string ReceiveExactly(int socket, size_t size) {
  std::string got(size, '\0');
  size_t have = 0;
  while (have < size) {
    const ssize_t n = recv(socket, &got[have], size - have, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  // An early close or a timeout yields a shorter string, without the zero padding.
  got.resize(have);
  return got;
}

std::string ReceiveHttpRequest(int socket) {
  std::string request = ReceiveThrough(socket, "\r\n\r\n", 1 << 20);
  const size_t head = request.find("\r\n\r\n");
  const size_t length = request.find("\r\nContent-Length: ");
  // A match behind the head belongs to the body and does not count as a header.
  if (head == std::string::npos || length == std::string::npos || length > head) return request;
  const size_t want = std::strtoul(request.c_str() + length + 18, nullptr, 10);
  // With the blank line at 100, 150 bytes received and a length of 60, 46 body bytes are here and
  // 14 are still to be read.
  const size_t have = request.size() - head - 4;
  if (have < want) request += ReceiveExactly(socket, want - have);
  return request;
}

void FinishAndDrain(int socket) {
  shutdown(socket, SHUT_WR);
  char buf[4096];
  for (;;) {
    const ssize_t n = recv(socket, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    // Also ends on an error, including the receive timeout Serve sets.
    if (n <= 0) return;
  }
}

}  // namespace fuzzsupport
