// A TCP server on 127.0.0.1 for fuzz targets and tests whose parser reads a
// peer: each connection is handed to the handler on the server's own thread.
// A target sets up what the handler will send, runs its client, and then
// waits until every connection has been handled before it checks the
// results. Natively over POSIX sockets; in the Windows builds over Winsock,
// so a test run under Wine serves its own peer.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace fuzzsupport {

class LoopbackServer {
 public:
  // The handler owns nothing: the server closes the socket after it.
  using Handler = std::function<void(int socket)>;

  explicit LoopbackServer(Handler handler);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  uint16_t port() const { return port_; }
  // "127.0.0.1:PORT".
  std::string address() const;
  // Waits until every connection accepted so far has been handled.
  void WaitIdle();

 private:
  void Serve();

  Handler handler_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::mutex lock_;
  std::condition_variable idle_;
  size_t accepted_ = 0;
  size_t handled_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

// Socket helpers for handlers: whole reads and writes, and the polite end
// of a one-shot reply (no reset that could take the reply's tail with it).
bool SendAll(int socket, const void* data, size_t size);
// Reads until what has arrived holds `end` (bytes behind it may have come
// too), the peer closes, or `max` bytes have come.
std::string ReceiveThrough(int socket, const std::string& end, size_t max);
std::string ReceiveExactly(int socket, size_t size);
// An HTTP request: its head and the body its Content-Length gives.
std::string ReceiveHttpRequest(int socket);
// Ends the sending side, then reads and drops whatever the peer still sends
// until it closes.
void FinishAndDrain(int socket);
// Makes the server's close after the handler a reset (RST), not an orderly
// end: a peer that dies mid-reply.
void ResetOnClose(int socket);

}  // namespace fuzzsupport
