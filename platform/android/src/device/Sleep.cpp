// Waits, observable by tests without waiting.
#include <device/Sleep.h>

#include <errno.h>
#include <time.h>

#ifndef QN_PHONE_BUILD
#include <mutex>
#endif

namespace device {

namespace {

void RealSleep(unsigned long long micros) {
  timespec left{static_cast<time_t>(micros / 1000000), static_cast<long>(micros % 1000000) * 1000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

#ifndef QN_PHONE_BUILD
std::mutex g_mu;
SleepHandler g_handler;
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
  } else {
    RealSleep(micros);
  }
}

#endif

void SleepSeconds(unsigned seconds) { SleepMicros(seconds * 1000000ULL); }

}  // namespace device
