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

// Shared with the serving thread, which is detached and still waits when
// the daemon returns from main: made once and never destroyed, so the
// exit's destructors cannot pull it from under that thread.
struct TimerState {
  std::mutex mu;
  std::condition_variable serviceUp;
  bool serviceTried = false;
  pid_t serviceTid = 0;
  // Each timer gets a serial that its expiry signal carries; a signal of a
  // timer deleted in the meantime finds nothing.
  std::map<int, Armed> armed;
  std::map<timer_t, int> serialOf;
  int nextSerial = 1;
};

TimerState& State() {
  static TimerState* state = new TimerState;
  return *state;
}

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
  TimerState& st = State();
  {
    // Notified under the lock: the starter cannot go on before it.
    std::lock_guard<std::mutex> lock(st.mu);
    st.serviceTid = static_cast<pid_t>(syscall(SYS_gettid));
    st.serviceUp.notify_all();
  }
  pthread_attr_t detached;
  pthread_attr_init(&detached);
  pthread_attr_setdetachstate(&detached, PTHREAD_CREATE_DETACHED);
  for (;;) {
    siginfo_t info;
    if (sigwaitinfo(&set, &info) < 0) continue;
    Armed* armed = nullptr;
    {
      std::lock_guard<std::mutex> lock(st.mu);
      auto it = st.armed.find(info.si_value.sival_int);
      if (it != st.armed.end()) armed = new Armed(it->second);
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
  TimerState& st = State();
  std::unique_lock<std::mutex> lock(st.mu);
  if (!st.serviceTried) {
    st.serviceTried = true;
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
    if (started) st.serviceUp.wait(lock, [&st] { return st.serviceTid != 0; });
  }
  return st.serviceTid;
}

}  // namespace

int tarvoUtilStartCycleTimer(int value, int periodMs, TarvoTimer* timer, TarvoTimerCallback callback) {
  if (!callback || !timer) return 1;
  pid_t tid = ServiceTid();
  TimerState& st = State();
  int serial;
  {
    std::lock_guard<std::mutex> lock(st.mu);
    serial = st.nextSerial++;
    if (st.nextSerial <= 0) st.nextSerial = 1;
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
    std::lock_guard<std::mutex> lock(st.mu);
    st.armed[serial] = Armed{callback, value};
    st.serialOf[id] = serial;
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
    TimerState& st = State();
    std::lock_guard<std::mutex> lock(st.mu);
    auto it = st.serialOf.find(*timer);
    if (it != st.serialOf.end()) {
      st.armed.erase(it->second);
      st.serialOf.erase(it);
    }
  }
  timer_delete(*timer);
  *timer = TARVO_NO_TIMER;
}
