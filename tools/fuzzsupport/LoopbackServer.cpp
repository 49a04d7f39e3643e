/*
 * Runs a loopback TCP server on a thread of its own, handling one connection at a time, and gives
 * handlers blocking receive helpers. Serve counts a connection before its handler runs and again
 * after the socket closes; WaitIdle compares the two counts under the shared lock. Teardown sets
 * the stop flag, wakes the accept, joins the thread and then closes the listener.
 */
#include "LoopbackServer.h"

#include "LoopbackSocket.h"

#include <cstdlib>

namespace fuzzsupport {

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
  listener_ = detail::OpenListener(&port_);
  thread_ = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Set before the wake-up, since Serve aborts the process when an accept fails without this
    // flag.
    stopping_ = true;
  }
  detail::WakeListener(listener_);
  thread_.join();
  detail::CloseListener(listener_);
}

std::string LoopbackServer::address() const { return "127.0.0.1:" + std::to_string(port_); }

void LoopbackServer::WaitIdle() {
  std::unique_lock<std::mutex> hold(lock_);
  idle_.wait(hold, [this] { return handled_ == accepted_; });
}

void LoopbackServer::Serve() {
  for (;;) {
    const int s = detail::AcceptClient(listener_);
    if (s < 0) {
      std::lock_guard<std::mutex> hold(lock_);
      if (stopping_) return;
      std::abort();
    }
    {
      std::lock_guard<std::mutex> hold(lock_);
      ++accepted_;
    }
    handler_(s);
    detail::CloseClient(s);
    std::lock_guard<std::mutex> hold(lock_);
    ++handled_;
    idle_.notify_all();
  }
}

std::string ReceiveThrough(int socket, const std::string& end, size_t max) {
  std::string got;
  char buf[4096];
  // The limit is tested only between reads, so the result can pass max by up to 4095 bytes, and
  // can hold bytes after the end mark.
  while (got.size() < max && got.find(end) == std::string::npos) {
    const long n = detail::ReceiveSome(socket, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

std::string ReceiveExactly(int socket, size_t size) {
  std::string got(size, '\0');
  size_t have = 0;
  while (have < size) {
    const long n = detail::ReceiveSome(socket, &got[have], size - have);
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  got.resize(have);
  return got;
}

std::string ReceiveHttpRequest(int socket) {
  std::string request = ReceiveThrough(socket, "\r\n\r\n", 1 << 20);
  const size_t head = request.find("\r\n\r\n");
  const size_t length = request.find("\r\nContent-Length: ");
  if (head == std::string::npos || length == std::string::npos || length > head) return request;
  const size_t want = std::strtoul(request.c_str() + length + 18, nullptr, 10);
  // Body bytes that came with the headers count: with head 100, 110 bytes received and a length of
  // 50, have is 6 and 44 more are read.
  const size_t have = request.size() - head - 4;
  if (have < want) request += ReceiveExactly(socket, want - have);
  return request;
}

void FinishAndDrain(int socket) {
  detail::FinishSending(socket);
  char buf[4096];
  // Closing a TCP socket with unread input can reset the connection and cost the peer the reply.
  while (detail::ReceiveSome(socket, buf, sizeof buf) > 0) {
  }
}

}  // namespace fuzzsupport
