// What the loopback server needs of the platform's sockets (POSIX natively,
// Winsock in the Windows builds). Sockets travel as int.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzsupport {
namespace detail {

// A listening socket on 127.0.0.1 with a free port; aborts when none can be had.
int OpenListener(uint16_t* port);
// Makes a pending accept return.
void WakeListener(int listener);
void CloseListener(int listener);
// The next connection, with ten-second send and receive time-outs; -1 once
// the listener is woken (or broken).
int AcceptClient(int listener);
void CloseClient(int socket);
// Some bytes; 0 at the peer's end, negative on an error.
long ReceiveSome(int socket, char* buffer, size_t size);
// Ends the sending side.
void FinishSending(int socket);

}  // namespace detail
}  // namespace fuzzsupport
