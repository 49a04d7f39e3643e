// The lock of the backend handle and the entries. A test method holds it
// shared while it reads its entry and calls it; native_Init and
// native_Fini hold it alone, so the library is never closed (nor an entry
// rewritten) under a call in flight, and a call after native_Fini finds
// its entry cleared.
#pragma once

namespace cit {

// Shared, for one test method's read of its entry and its call.
class EntryCall {
 public:
  EntryCall();
  ~EntryCall();
  EntryCall(const EntryCall&) = delete;
  EntryCall& operator=(const EntryCall&) = delete;
};

// Alone, for binding and unbinding. It waits for the calls in flight, and
// calls that have not started wait for it: test threads that call without
// pause cannot hold native_Fini off.
class EntryChange {
 public:
  EntryChange();
  ~EntryChange();
  EntryChange(const EntryChange&) = delete;
  EntryChange& operator=(const EntryChange&) = delete;
};

}  // namespace cit
