// Our GetTickCount64: the wrap arithmetic, the count from GetTickCount, and
// the import slot that every exe's calls go through.
#include "TickCount64.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// The import slot that calls of GetTickCount64 read.
#ifdef _WIN64
extern "C" ULONGLONG(WINAPI* const qn_test_slot)() __asm__("__imp_GetTickCount64");
#else
extern "C" ULONGLONG(WINAPI* const qn_test_slot)() __asm__("__imp__GetTickCount64@0");
#endif

namespace {

TEST(XpTickCount, NextCountCarriesWrapsOfTheTickCount) {
  struct Case {
    uint64_t last;
    uint32_t now;
    uint64_t next;
  } cases[] = {
      {0, 0, 0},
      {0, 5, 5},
      {5, 5, 5},
      {0xFFFFFFF0ull, 0x10, 0x100000010ull},           // first wrap
      {0x100000010ull, 0x20, 0x100000020ull},          // after it
      {0x2FFFFFFFFull, 0, 0x300000000ull},             // exactly at a wrap
      {0x7FFFFFFFull, 0xFFFFFFFFu, 0xFFFFFFFFull},     // half a wrap and more, no carry
      {0x3FFFFFFF0ull, 0xFFFFFFEFu, 0x4FFFFFFEFull},  // almost a whole wrap
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qn_NextTickCount64(c.last, c.now), c.next) << std::hex << c.last << " " << c.now;
  }
}

TEST(XpTickCount, CountFromTickCountFollowsItAndNeverGoesBackAcrossThreads) {
  const DWORD before = GetTickCount();
  const uint64_t first = qn_TickCount64FromTickCount();
  const DWORD after = GetTickCount();
  EXPECT_LE(static_cast<DWORD>(static_cast<DWORD>(first) - before), static_cast<DWORD>(after - before));

  std::atomic<bool> backwards{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      uint64_t last = qn_TickCount64FromTickCount();
      for (int i = 0; i < 200000; ++i) {
        const uint64_t now = qn_TickCount64FromTickCount();
        if (now < last) backwards = true;
        last = now;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_FALSE(backwards);
  EXPECT_LT(qn_TickCount64FromTickCount() - first, 60000u);  // no spurious wrap
}

TEST(XpTickCount, CallsOfGetTickCount64GoThroughOurSlotToTheSystemsCount) {
  using Fn = ULONGLONG(WINAPI*)();
  const auto system = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount64")));
  if (!system) GTEST_SKIP() << "this Windows has no GetTickCount64";
  EXPECT_NE(reinterpret_cast<void*>(qn_test_slot), reinterpret_cast<void*>(system)) << "kernel32's import was linked";
  const ULONGLONG before = system();
  const ULONGLONG ours = GetTickCount64();  // bound to our import slot at link time
  const ULONGLONG viaLayer = qn_TickCount64();
  const ULONGLONG after = system();
  EXPECT_LE(before, ours);
  EXPECT_LE(ours, viaLayer);
  EXPECT_LE(viaLayer, after);
}

}  // namespace
