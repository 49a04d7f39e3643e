// Waits of the phone-side pieces: real sleeps unless a test installs a
// handler, which then sees every wait in microseconds and returns at once;
// for child processes, QN_DEVICE_SLEEP_LOG names a file that records each
// wait as a line "sleep <us>" instead.
#pragma once

#ifndef QN_PHONE_BUILD
#include <functional>
#endif

namespace device {

void SleepSeconds(unsigned seconds);
void SleepMicros(unsigned long long micros);

#ifndef QN_PHONE_BUILD
using SleepHandler = std::function<void(unsigned long long micros)>;
void SetSleepHandler(SleepHandler handler);
#endif

}  // namespace device
