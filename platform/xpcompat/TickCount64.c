/* The posix-thread runtime of the MinGW compilers (winpthread, linked
   statically) imports GetTickCount64, which Windows XP and Server 2003 lack,
   so an exe that imports it does not load there. This file defines the import
   slot itself, so the linker takes it instead of kernel32's; the build makes
   every Windows exe link it (cmake/XpTickCount.cmake). */
#include "TickCount64.h"

#include <windows.h>

uint64_t qn_NextTickCount64(uint64_t last, uint32_t now) {
  return last + (uint32_t)(now - (uint32_t)last);
}

static volatile uint64_t lastCount;

uint64_t qn_TickCount64FromTickCount(void) {
  for (;;) {
    /* The tick count is read after the last value: whoever stored that value
       read an earlier or equal count, so the step is never backwards. */
    const uint64_t last = __atomic_load_n(&lastCount, __ATOMIC_ACQUIRE);
    const uint64_t next = qn_NextTickCount64(last, (uint32_t)GetTickCount());
    uint64_t expected = last;
    if (__atomic_compare_exchange_n(&lastCount, &expected, next, 0, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) return next;
  }
}

typedef ULONGLONG(WINAPI* TickCount64Fn)(void);

static ULONGLONG WINAPI TickCount64Slot(void) { return qn_TickCount64(); }

uint64_t qn_TickCount64(void) {
  /* 0: not looked up yet; 1: the system has none. */
  static TickCount64Fn systemFn;
  TickCount64Fn fn = __atomic_load_n(&systemFn, __ATOMIC_ACQUIRE);
  if (!fn) {
    FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount64");
    fn = found ? (TickCount64Fn)(void*)found : (TickCount64Fn)(uintptr_t)1;
    __atomic_store_n(&systemFn, fn, __ATOMIC_RELEASE);
  }
  if (fn == (TickCount64Fn)(uintptr_t)1) return qn_TickCount64FromTickCount();
  return fn();
}

/* The import slot that calls through __imp_GetTickCount64 read. */
#ifdef _WIN64
TickCount64Fn qn_GetTickCount64Slot __asm__("__imp_GetTickCount64") = TickCount64Slot;
#else
TickCount64Fn qn_GetTickCount64Slot __asm__("__imp__GetTickCount64@0") = TickCount64Slot;
#endif
