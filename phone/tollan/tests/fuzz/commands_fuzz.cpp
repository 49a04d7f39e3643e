// The command socket's framing and arguments through the real listener and
// handle table. One client sends the input and ends its side; the link is
// a recorder, the SIM library the tests' stand-in.
// Property: whatever the input did, a new client's "getimsi" is answered
// right away, and every start handed to the link has texts that end inside
// their fields and a heartbeat flag of 0 or 1.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "FuzzKit.h"
#include "tarvoppp.h"

namespace {

bool Terminated(const char (&field)[64]) { return memchr(field, 0, sizeof(field)) != nullptr; }

}  // namespace

// The link, replaced by a recorder of what the command side hands it.
int tarvoPPPStart(const PppStartConfig* cfg) {
  if (!cfg || !Terminated(cfg->ip) || !Terminated(cfg->port) || !Terminated(cfg->streamid) ||
      !Terminated(cfg->user) || !Terminated(cfg->password) || !Terminated(cfg->apnType) ||
      !Terminated(cfg->ctrlIP) || (cfg->hb != 0 && cfg->hb != 1)) {
    abort();
  }
  return 1;
}
void tarvoPPPStop(void) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tollanfuzz::Setup(TOLLAN_PELLOR);
  tollanfuzz::CommandSide();
  int first = tollanfuzz::ConnectCommandClient();
  if (first < 0) abort();
  tollanfuzz::Serve();
  if (size > 0 && send(first, data, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) abort();
  shutdown(first, SHUT_WR);
  tollanfuzz::Serve(first);

  int next = tollanfuzz::ConnectCommandClient();
  if (next < 0) abort();
  tollanfuzz::Serve(first);
  static const char kAsk[] = "\x07getimsi";
  if (send(next, kAsk, sizeof(kAsk) - 1, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(kAsk) - 1)) abort();
  std::string reply;
  tollanfuzz::Serve(next, &reply);
  if (reply != std::string("\x0asuccresult\x0f" "460031234567890")) abort();
  close(next);
  close(first);
  tollanfuzz::Serve();
  tollanfuzz::ForgetLog();
  return 0;
}
