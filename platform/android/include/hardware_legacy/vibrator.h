// Platform vibrator (our own declarations).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Runs the vibrator for timeout_ms milliseconds; 0 on success.
int vibrator_on(int timeout_ms);
// Stops it; 0 on success.
int vibrator_off(void);

#ifdef __cplusplus
}
#endif
