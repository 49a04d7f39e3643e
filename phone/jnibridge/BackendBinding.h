// Loading the test backend and binding its Test functions by name (the
// work of native_Init and native_Fini).
#pragma once

namespace cit {

inline constexpr char kBackendPath[] = "/system/lib/libvarnoc.so";

// Both wait for the test methods' calls in flight (EntryLock.h).

// Opens the backend and binds all 17 entries; 1 when every name was found,
// else 0. A library already open is closed only once the new one is bound;
// when the open fails, the library and entries in use stay as they were.
int BindBackend();

// Closes the backend and clears all 20 entries; 1, or 0 when none was open.
int UnbindBackend();

}  // namespace cit
