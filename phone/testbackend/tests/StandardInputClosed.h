// Standard input closed while the object lives, so that the next
// descriptor the code opens is 0; put back afterwards. Open what the test
// itself needs (captures, fixtures) before.
#pragma once

#include <fcntl.h>
#include <unistd.h>

class StandardInputClosed {
 public:
  StandardInputClosed() : saved_(fcntl(0, F_DUPFD_CLOEXEC, 3)) { close(0); }
  ~StandardInputClosed() {
    if (saved_ >= 0) {
      dup2(saved_, 0);
      close(saved_);
    }
  }
  StandardInputClosed(const StandardInputClosed&) = delete;
  StandardInputClosed& operator=(const StandardInputClosed&) = delete;

  static bool ZeroOpen() { return fcntl(0, F_GETFD) != -1; }

 private:
  int saved_;
};
