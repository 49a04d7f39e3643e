/* GetTickCount64 for Windows that lack it (XP, Server 2003). */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The 64-bit count after `last` once the 32-bit tick count reads `now`:
   `last` moved forward by the ticks between them, modulo 2^32, so a wrap of
   the 32-bit count carries into the high half. */
uint64_t qn_NextTickCount64(uint64_t last, uint32_t now);

/* Milliseconds since start-up from GetTickCount, extended to 64 bits across
   its wraps (every 49.7 days); right as long as the process asks at least
   once per wrap. Monotonic across threads. */
uint64_t qn_TickCount64FromTickCount(void);

/* What every exe calls for GetTickCount64: the system's where it has one,
   the extended count otherwise. */
uint64_t qn_TickCount64(void);

#ifdef __cplusplus
}
#endif
