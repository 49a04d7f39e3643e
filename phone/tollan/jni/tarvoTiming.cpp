/*
 * Divides waits and timer periods by one divisor, read once per process, or 1 in the phone build.
 */
#include "tarvoTiming.h"

#include <stdlib.h>

namespace {

#ifdef QN_PHONE_BUILD
unsigned long long Divisor() { return 1; }
#else
unsigned long long Divisor() {
  static const unsigned long long divisor = [] {
    const char* env = getenv("QN_TOLLAN_TIME_DIVISOR");
    long long v = env ? atoll(env) : 1;
    return v > 1 ? static_cast<unsigned long long>(v) : 1ull;
  }();
  return divisor;
}
#endif

}  // namespace

int tarvoTimingMs(int ms) {
  unsigned long long d = Divisor();
  // 200 ms over 500 gives 0, raised to 1 because a zero period would disarm a timer.
  return d == 1 ? ms : static_cast<int>(ms / d > 0 ? ms / d : 1);
}

unsigned long long tarvoTimingMicros(unsigned long long micros) { return micros / Divisor(); }
