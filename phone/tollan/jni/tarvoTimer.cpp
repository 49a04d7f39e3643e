// Cycle timers: POSIX timers on the realtime clock whose expiries are
// signalled to one thread of ours, which runs every callback on a new
// thread of its own. The C library's own notification thread would do the
// same, but thread checkers cannot see it.
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <mutex>

#include "tarvoLog.h"
#include "tarvoUtils.h"

#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace {

struct Armed {
  TarvoTimerCallback callback;
  int value;
};

std::mutex gMu;
std::condition_variable gServiceUp;
bool gServiceTried = false;
pid_t gServiceTid = 0;
// Each timer gets a serial that its expiry signal carries; a signal of a
// timer deleted in the meantime finds nothing.
std::map<int, Armed> gArmed;
std::map<timer_t, int> gSerialOf;
int gNextSerial = 1;

int TimerSignal() { return SIGRTMIN + 1; }

void* RunCallback(void* arg) {
  Armed armed = *static_cast<Armed*>(arg);
  delete static_cast<Armed*>(arg);
  union sigval value;
  value.sival_int = armed.value;
  armed.callback(value);
  return nullptr;
}

void* Service(void*) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, TimerSignal());
  {
    std::lock_guard<std::mutex> lock(gMu);
    gServiceTid = static_cast<pid_t>(syscall(SYS_gettid));
  }
  gServiceUp.notify_all();
  pthread_attr_t detached;
  pthread_attr_init(&detached);
  pthread_attr_setdetachstate(&detached, PTHREAD_CREATE_DETACHED);
  for (;;) {
    siginfo_t info;
    if (sigwaitinfo(&set, &info) < 0) continue;
    Armed* armed = nullptr;
    {
      std::lock_guard<std::mutex> lock(gMu);
      auto it = gArmed.find(info.si_value.sival_int);
      if (it != gArmed.end()) armed = new Armed(it->second);
    }
    if (!armed) continue;
    pthread_t thread;
    if (pthread_create(&thread, &detached, RunCallback, armed) != 0) delete armed;
  }
  return nullptr;
}

// The serving thread, started once; it alone has the timer signal blocked
// and waits for it. 0 when it could not be started.
pid_t ServiceTid() {
  std::unique_lock<std::mutex> lock(gMu);
  if (!gServiceTried) {
    gServiceTried = true;
    sigset_t set, old;
    sigemptyset(&set);
    sigaddset(&set, TimerSignal());
    pthread_sigmask(SIG_BLOCK, &set, &old);
    pthread_attr_t detached;
    pthread_attr_init(&detached);
    pthread_attr_setdetachstate(&detached, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    bool started = pthread_create(&thread, &detached, Service, nullptr) == 0;
    pthread_attr_destroy(&detached);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (started) gServiceUp.wait(lock, [] { return gServiceTid != 0; });
  }
  return gServiceTid;
}

}  // namespace

int tarvoUtilStartCycleTimer(int value, int periodMs, TarvoTimer* timer, TarvoTimerCallback callback) {
  if (!callback || !timer) return 1;
  pid_t tid = ServiceTid();
  int serial;
  {
    std::lock_guard<std::mutex> lock(gMu);
    serial = gNextSerial++;
    if (gNextSerial <= 0) gNextSerial = 1;
  }
  struct sigevent sev;
  memset(&sev, 0, sizeof(sev));
  sev.sigev_notify = SIGEV_THREAD_ID;
  sev.sigev_signo = TimerSignal();
  sev.sigev_value.sival_int = serial;
  sev.sigev_notify_thread_id = tid;
  timer_t id;
  if (tid == 0) errno = EAGAIN;
  if (tid == 0 || timer_create(CLOCK_REALTIME, &sev, &id) != 0) {
    TLOGE("[tollan-util] tarvoUtilStartCycleTimer() fail, create timer wrong err=%s", strerror(errno));
    return 0;
  }
  {
    std::lock_guard<std::mutex> lock(gMu);
    gArmed[serial] = Armed{callback, value};
    gSerialOf[id] = serial;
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
  {
    std::lock_guard<std::mutex> lock(gMu);
    auto it = gSerialOf.find(*timer);
    if (it != gSerialOf.end()) {
      gArmed.erase(it->second);
      gSerialOf.erase(it);
    }
  }
  timer_delete(*timer);
  *timer = TARVO_NO_TIMER;
}
