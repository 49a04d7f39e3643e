// Every line of the bridge: Android log, error priority, tag "CITJni".
#pragma once

#include <android/log.h>

#include <stdarg.h>

// Fills the "%s" of the bracketed prefixes.
inline constexpr char kCitJniName[] = "com_citjni";

__attribute__((format(printf, 1, 2))) inline void CitLog(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  __android_log_vprint(ANDROID_LOG_ERROR, "CITJni", fmt, ap);
  va_end(ap);
}
