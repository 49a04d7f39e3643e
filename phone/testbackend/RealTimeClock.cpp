// The real-time clock: open, read, set, and a date computed from a day
// count since the end of 1999.
#include "Export.h"

#include <device/Ioctl.h>
#include <device/Path.h>

#include <errno.h>
#include <fcntl.h>
#include <linux/rtc.h>
#include <stdint.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

namespace {

void PrintDate(const char* verb, const rtc_time* t) {
  printf("\n\n%s RTC date/time is %d-%d-%d, %02d:%02d:%02d.\n", verb, t->tm_mday, t->tm_mon + 1, t->tm_year + 1900,
         t->tm_hour, t->tm_min, t->tm_sec);
}

int Request(int fd, unsigned long request, rtc_time* time, const char* failure, const char* verb) {
  if (!time) return -1;
  int r = device::Ioctl(fd, request, time);
  if (r == -1) puts(failure);
  PrintDate(verb, time);
  return r;
}

}  // namespace

FT_EXPORT int rtc_open(const char* path) {
  if (!path) path = "/dev/rtc0";
  int fd = device::Open(path, O_RDWR);
  if (fd < 0) {
    printf("Open file error.\nfile name:%s\nerror no.:%d\n", path, errno);
    return -1;
  }
  return fd;
}

FT_EXPORT int rtc_close(int fd) { return close(fd); }

FT_EXPORT int rtc_set_time(int fd, rtc_time* time) {
  return Request(fd, RTC_SET_TIME, time, "Set time error", "Set");
}

FT_EXPORT int rtc_get_time(int fd, rtc_time* time) {
  return Request(fd, RTC_RD_TIME, time, "Read time error", "Get");
}

FT_EXPORT int ft_cit_rtc_set(rtc_time* time) {
  if (!time) return -1;
  int fd = rtc_open(nullptr);
  if (fd < 0) return -1;
  int r = rtc_set_time(fd, time);
  rtc_close(fd);
  return r;
}

FT_EXPORT int ft_cit_rtc_get(rtc_time* time) {
  if (!time) return -1;
  int fd = rtc_open(nullptr);
  if (fd < 0) return -1;
  int r = rtc_get_time(fd, time);
  rtc_close(fd);
  return r;
}

FT_EXPORT int ft_cit_fill_rtc(rtc_time* out, int days, int seconds) {
  if (!out) return -1;
  tm base{};
  base.tm_year = 100;
  base.tm_mon = 0;
  base.tm_mday = 0;  // normalised to 31 December 1999
  // Midnight as the zone has it then: in a zone whose summer spans the
  // turn of the year, a flag of 0 would make it 01:00.
  base.tm_isdst = -1;
  const time_t origin = mktime(&base);
  printf("org_timems:%ld\n", static_cast<long>(origin));
  // In 64-bit arithmetic; a date the platform's time cannot hold (past
  // 2038 where time is 32-bit, as on the phone) is refused, not wrapped.
  const int64_t wide = static_cast<int64_t>(origin) + static_cast<int64_t>(days) * 86400 + seconds;
  const time_t t = static_cast<time_t>(wide);
  if (static_cast<int64_t>(t) != wide) return -1;
  tm local{};
  if (!localtime_r(&t, &local)) return -1;
  out->tm_sec = local.tm_sec;
  out->tm_min = local.tm_min;
  out->tm_hour = local.tm_hour;
  out->tm_mday = local.tm_mday;
  out->tm_mon = local.tm_mon;
  out->tm_year = local.tm_year;
  out->tm_wday = local.tm_wday;
  out->tm_yday = local.tm_yday;
  out->tm_isdst = local.tm_isdst;
  return 0;
}
