// Waits, observable by tests without waiting.
#include <device/Sleep.h>

#include <errno.h>
#include <time.h>

#ifndef QN_PHONE_BUILD
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <mutex>
#include <string>
#endif

namespace device {

namespace {

void RealSleep(unsigned long long micros) {
  // tv_nsec must stay below one second, hence the split: 1500000 us becomes 1 s and 500000000 ns.
  timespec left{static_cast<time_t>(micros / 1000000), static_cast<long>(micros % 1000000) * 1000};
  // nanosleep writes the unslept time back into left, so a signal resumes the wait instead of
  // cutting it short or starting it over; any other error ends it.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

#ifndef QN_PHONE_BUILD
std::mutex g_mu;
SleepHandler g_handler;

// With QN_DEVICE_SLEEP_LOG set, a child process's waits are recorded there
// ("sleep <us>" lines) instead of waited for.
bool LogSleep(unsigned long long micros) {
  const char* log = getenv("QN_DEVICE_SLEEP_LOG");
  if (!log || !*log) return false;
  std::string line = "sleep " + std::to_string(micros) + "\n";
  int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  // False makes SleepMicros wait for real, so a log that cannot be opened never turns a wait into
  // no wait.
  if (fd < 0) return false;
  bool ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fd);
  return ok;
}
#endif

}  // namespace

#ifdef QN_PHONE_BUILD

void SleepMicros(unsigned long long micros) { RealSleep(micros); }

#else

void SetSleepHandler(SleepHandler handler) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_handler = std::move(handler);
}

void SleepMicros(unsigned long long micros) {
  SleepHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    handler = g_handler;
  }
  if (handler) {
    handler(micros);
  } else if (!LogSleep(micros)) {
    RealSleep(micros);
  }
}

#endif

// The ULL factor widens the product before it can overflow: 5000 s is 5000000000 us, more than a
// 32-bit unsigned holds.
void SleepSeconds(unsigned seconds) { SleepMicros(seconds * 1000000ULL); }

}  // namespace device
