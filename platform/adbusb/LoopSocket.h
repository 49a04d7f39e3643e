// A TCP connection to 127.0.0.1 with deadlines, for the loopback USB
// library and the phone simulator's control client: Winsock under Windows,
// BSD sockets natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace adbusb {

#ifdef _WIN32
using SocketHandle = uintptr_t;
#else
using SocketHandle = int;
#endif

// How a wait or a transfer ended.
enum class IoResult { kDone, kTimeout, kClosed };

class LoopSocket {
 public:
  LoopSocket() = default;
  ~LoopSocket();
  LoopSocket(const LoopSocket&) = delete;
  LoopSocket& operator=(const LoopSocket&) = delete;

  // Connects to host:port (a numeric IPv4 address). False on failure.
  bool Connect(const std::string& host, uint16_t port, uint32_t timeoutMs);
  bool IsOpen() const;
  void Close();

  // Sends everything in the two buffers (the second may be empty) before
  // the deadline. kTimeout after a partial send leaves the stream unusable;
  // `sentAny` tells whether any byte left.
  IoResult SendAll(const void* a, size_t aLen, const void* b, size_t bLen, uint32_t timeoutMs, bool* sentAny);
  // Receives at least one byte (at most `len`) before the deadline.
  IoResult RecvSome(void* buffer, size_t len, uint32_t timeoutMs, size_t* got);

 private:
  bool WaitFor(bool writable, uint32_t timeoutMs);
  SocketHandle fd_ = static_cast<SocketHandle>(-1);
};

// "host:port" into its parts; false when it is not of that form.
bool ParseHostPort(const std::string& text, std::string* host, uint16_t* port);

// Milliseconds on a steady clock.
uint64_t NowMs();

}  // namespace adbusb
