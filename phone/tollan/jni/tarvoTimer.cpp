#include <errno.h>
#include <string.h>

#include "tarvoLog.h"
#include "tarvoUtils.h"

int tarvoUtilStartCycleTimer(int value, int periodMs, TarvoTimer* timer, TarvoTimerCallback callback) {
  if (!callback || !timer) return 1;
  struct sigevent sev;
  memset(&sev, 0, sizeof(sev));
  sev.sigev_notify = SIGEV_THREAD;
  sev.sigev_value.sival_int = value;
  sev.sigev_notify_function = callback;
  timer_t id;
  if (timer_create(CLOCK_REALTIME, &sev, &id) != 0) {
    TLOGE("[tollan-util] tarvoUtilStartCycleTimer() fail, create timer wrong err=%s", strerror(errno));
    return 0;
  }
  *timer = id;
  struct itimerspec period;
  period.it_value.tv_sec = periodMs / 1000;
  period.it_value.tv_nsec = static_cast<long>(periodMs % 1000) * 1000000L;
  period.it_interval = period.it_value;
  if (timer_settime(id, 0, &period, nullptr) != 0) {
    TLOGE("[tollan-util] tarvoUtilStartCycleTimer() fail, set timer wrong err=%s", strerror(errno));
    return 0;
  }
  return 1;
}

void tarvoUtilDeleteTimer(TarvoTimer* timer) {
  if (!timer || *timer == TARVO_NO_TIMER) return;
  timer_delete(*timer);
  *timer = TARVO_NO_TIMER;
}
