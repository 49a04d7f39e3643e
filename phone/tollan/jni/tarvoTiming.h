// The daemon's own waits and timer periods. Native test builds may divide
// them all by QN_TOLLAN_TIME_DIVISOR, so that a test can run many links
// quickly; the phone build uses them as they stand.
#pragma once

int tarvoTimingMs(int ms);
unsigned long long tarvoTimingMicros(unsigned long long micros);
