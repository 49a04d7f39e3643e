// A pseudo-terminal in raw mode standing in for a modem's AT channel: the
// code under test opens the terminal side through a link in the test root,
// the test plays the modem on the other side.
#pragma once

#include <string>

namespace testkit {

class TestRoot;

class PtyModem {
 public:
  PtyModem();
  ~PtyModem();
  PtyModem(const PtyModem&) = delete;
  PtyModem& operator=(const PtyModem&) = delete;

  // Links the fixed path (e.g. "/dev/gsmmux5") in the root to the terminal.
  void LinkAt(const TestRoot& root, const std::string& fixedPath) const;

  // Queues bytes for the code's next read and waits until all are readable.
  void Reply(const std::string& bytes) const;
  // Writes bytes for a code that is waiting to read them now; unlike Reply
  // it does not wait until they are readable (the code may take them first).
  void Answer(const std::string& bytes) const;
  // What the code wrote: waits up to 5 s for `expect` bytes, then takes
  // whatever else follows within 50 ms.
  std::string Received(size_t expect) const;
  // What the code wrote, without the wait for more: returns as soon as
  // `expect` bytes are there (or after 5 s with what came).
  std::string Take(size_t expect) const;
  // Drops every byte queued either way, so that the next exchange starts
  // from an empty channel.
  void Discard() const;
  // Descriptors of this process, other than our own, open on the terminal.
  int OpenByOthers() const;

  const std::string& TerminalPath() const { return slavePath_; }

 private:
  int master_ = -1;
  int slave_ = -1;  // keeps the terminal alive and its queue readable
  std::string slavePath_;
};

}  // namespace testkit
