#include "EntryLock.h"

#include <condition_variable>
#include <mutex>

namespace cit {

namespace {

struct State {
  std::mutex mu;
  std::condition_variable changed;
  int calls = 0;           // calls in flight
  int changesWaiting = 0;  // Init or Fini waiting for them
  bool changing = false;
};

// Never destroyed: a call may still be running while the process ends.
State& Lock() {
  static State* state = new State;
  return *state;
}

}  // namespace

EntryCall::EntryCall() {
  State& s = Lock();
  std::unique_lock<std::mutex> lock(s.mu);
  s.changed.wait(lock, [&] { return !s.changing && s.changesWaiting == 0; });
  ++s.calls;
}

EntryCall::~EntryCall() {
  State& s = Lock();
  std::lock_guard<std::mutex> lock(s.mu);
  if (--s.calls == 0) s.changed.notify_all();
}

EntryChange::EntryChange() {
  State& s = Lock();
  std::unique_lock<std::mutex> lock(s.mu);
  ++s.changesWaiting;
  s.changed.wait(lock, [&] { return !s.changing && s.calls == 0; });
  --s.changesWaiting;
  s.changing = true;
}

EntryChange::~EntryChange() {
  State& s = Lock();
  std::lock_guard<std::mutex> lock(s.mu);
  s.changing = false;
  s.changed.notify_all();
}

}  // namespace cit
