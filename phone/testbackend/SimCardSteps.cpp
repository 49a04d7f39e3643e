// SIM presence and SIM file tests and the card-slot switches: AT commands
// over the modem's multiplexed channel, judged by the reply's length only,
// and the SIM switch's sysfs file stepped through its values.
#include "BackendLog.h"
#include "Export.h"
#include "NodeIo.h"

#include <device/Path.h>
#include <device/Poll.h>
#include <device/Shell.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <chrono>

namespace {

constexpr char kAtChannel[] = "/dev/gsmmux5";
constexpr char kSimSwitch[] = "/sys/bus/platform/devices/ds_aw6332.0/usim_switch";
constexpr int kBufferSize = 1024;
constexpr int kFailureReply = 18;
// How long one step waits for the modem's answers, all its reads
// together, before it counts as failed.
constexpr int kAnswerWaitMs = 5000;

class AtChannel {
 public:
  // O_NOCTTY: the application must not take the channel as its controlling
  // terminal. The step's time starts with the channel.
  AtChannel()
      : fd_(device::Open(kAtChannel, O_RDWR | O_NONBLOCK | O_NOCTTY)),
        deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerWaitMs)) {}
  ~AtChannel() {
    if (fd_ >= 0) close(fd_);
  }
  AtChannel(const AtChannel&) = delete;
  AtChannel& operator=(const AtChannel&) = delete;

  // Copies the command into the buffer, writes it, then clears the buffer
  // for the reply. A failed write is not reported.
  void Send(const char* command) {
    snprintf(buffer_, sizeof buffer_, "%s", command);
    ssize_t w = write(fd_, buffer_, strlen(buffer_));
    (void)w;
    memset(buffer_, 0, sizeof buffer_);
  }
  // One read, at once.
  int ReadOnce() {
    int n = static_cast<int>(read(fd_, buffer_, sizeof buffer_));
    readErrno_ = n < 0 ? errno : 0;
    return n;
  }
  // True when the last read found only that the modem has not answered yet.
  bool NotAnsweredYet() const {
    return fd_ >= 0 && (readErrno_ == EAGAIN || readErrno_ == EWOULDBLOCK || readErrno_ == EINTR);
  }
  // True when a signal cut the last read short.
  bool ReadCutBySignal() const { return readErrno_ == EINTR; }

  enum class Wait { kReadable, kSignal, kOver };
  // Waits until the channel is readable within what is left of the step's
  // time: kOver once that is spent (and at once without a channel),
  // kSignal when a signal cut the wait short.
  Wait WaitForReply() {
    if (fd_ < 0 || spent_) return Wait::kOver;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      spent_ = true;
      return Wait::kOver;
    }
    pollfd p = {fd_, POLLIN, 0};
    const int n = device::Poll(&p, 1, static_cast<int>(left.count()));
    if (n == 0) spent_ = true;
    if (n < 0 && errno == EINTR) return Wait::kSignal;
    return n > 0 ? Wait::kReadable : Wait::kOver;
  }
  bool WaitReadable() { return WaitForReply() != Wait::kOver; }
  // Reads until a read gives something other than "no answer yet"; -1
  // when the modem did not answer in time.
  int ReadAnswer() {
    for (;;) {
      int n = ReadOnce();
      if (n != -1 || !NotAnsweredYet() || !WaitReadable()) return n;
    }
  }
  const char* Buffer() const { return buffer_; }

 private:
  int fd_;
  std::chrono::steady_clock::time_point deadline_;
  bool spent_ = false;
  int readErrno_ = 0;
  char buffer_[kBufferSize];
};

// 1 for any answer but the failure reply; -1 for it or for no answer.
int Judge(int count) {
  if (count == kFailureReply) {
    FtLogError("yyyyy (ret==18)");
    return -1;
  }
  return count == -1 ? -1 : 1;
}

}  // namespace

FT_EXPORT int ft_cit_sprsimcard_detect(void) {
  AtChannel channel;
  channel.Send("AT+CPIN?\r\n");
  for (;;) {
    int n = channel.ReadOnce();
    FtLogError("yyyyy AT+CPIN? ret1=%d\n", n);
    if (n == kFailureReply) {
      FtLogError("yyyyy (ret==18)\n");
      return -1;
    }
    FtLogError("yyyyy ret=%d\n", n);
    if (n != -1) return 1;
    if (!channel.NotAnsweredYet() || !channel.WaitReadable()) return -1;
  }
}

FT_EXPORT int ft_cit_sprsimcard_test(void) {
  AtChannel channel;
  channel.Send("AT+CRSM=178,28474,7,4,28,0,\"3F007F10\"\r\n");
  const int readResult = Judge(channel.ReadAnswer());
  channel.Send(
      "AT+CRSM=220,28474,7,4,28,\"313234ffffffffffffffffffffff068121436587f9ffffffffffffff\",\"3F007F10\"\r\n");
  const int updateResult = Judge(channel.ReadAnswer());
  FtLogError("yyyyy updateresult=%d,readresult=%d\n", updateResult, readResult);
  if (updateResult == 1 && readResult == 1) return 1;
  if (updateResult == 1) FtLogError("yyyyy3 updateresult=%d,readresult=%d\n", updateResult, readResult);
  return -1;
}

FT_EXPORT int ft_cit_cardslot_exchange_off(void) {
  AtChannel channel;
  channel.Send("at+sgmr=0,1,1,\"4f07750815396885\"\r\n");
  int n = channel.ReadOnce();
  FtLogError("yyyyy at+sgmr ret=%d", n);
  for (int i = 0; i < 30; ++i) FtLogError("yyyyy read imei returnvalue %c\n", channel.Buffer()[i]);
  if (n != -1) return 1;
  // Six more reads, each once the reply is there or the step's time is
  // spent; here only a non-empty read is an answer. A wait or a read that
  // a signal cut short is no retry: it is made again.
  for (int returnCode = -1;;) {
    if (channel.WaitForReply() == AtChannel::Wait::kSignal) continue;
    n = channel.ReadOnce();
    if (n < 0 && channel.ReadCutBySignal()) continue;
    FtLogError("yyyyy AT+CPIN? ret1=%d\n", n);
    if (n >= 1) return 1;
    FtLogError("yyyyy returnCode=%d\n", returnCode);
    if (++returnCode == 5) {
      FtLogError("yyyyy return 0 returnCode=%d\n", returnCode);
      return 0;
    }
  }
}

FT_EXPORT int ft_cit_cardslot_exchange_on(void) {
  puts("ft_cit_cardslot_exchange_on!");
  char buffer[256];
  memset(buffer, 0, sizeof buffer);
  for (char value : {'1', '3', '5', '4'}) {
    char command[128];
    snprintf(command, sizeof command, "echo %c > %s ", value, kSimSwitch);
    device::Shell(command);
    ft_read_node(kSimSwitch, buffer);
    if (buffer[0] != value) return -1;
  }
  return 1;
}
