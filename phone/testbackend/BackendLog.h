// The backend's two Android log outlets: most step lines at error priority
// without a tag, failed number writes and audio settings at debug priority
// with the tag "FT_CIT".
#pragma once

#include <android/log.h>

#include <stdarg.h>

inline constexpr const char kFtCitTag[] = "FT_CIT";

__attribute__((format(printf, 1, 2))) inline void FtLogError(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  __android_log_vprint(ANDROID_LOG_ERROR, nullptr, fmt, ap);
  va_end(ap);
}

__attribute__((format(printf, 1, 2))) inline void FtLogDebug(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  __android_log_vprint(ANDROID_LOG_DEBUG, kFtCitTag, fmt, ap);
  va_end(ap);
}
