// Android log interface of the phone-side pieces (our own declarations).
// Natively the stand-in writes to standard error, to the file named by
// QN_ANDROID_LOG_FILE, or to an in-process recorder (standin/LogRecorder.h).
#pragma once

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum android_LogPriority {
  ANDROID_LOG_UNKNOWN = 0,
  ANDROID_LOG_DEFAULT,
  ANDROID_LOG_VERBOSE,
  ANDROID_LOG_DEBUG,
  ANDROID_LOG_INFO,
  ANDROID_LOG_WARN,
  ANDROID_LOG_ERROR,
  ANDROID_LOG_FATAL,
  ANDROID_LOG_SILENT
} android_LogPriority;

int __android_log_write(int prio, const char* tag, const char* text);

int __android_log_print(int prio, const char* tag, const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap);

// Logs at fatal priority and ends the process.
void __android_log_assert(const char* cond, const char* tag, const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4), noreturn))
#endif
    ;

#ifdef __cplusplus
}
#endif
