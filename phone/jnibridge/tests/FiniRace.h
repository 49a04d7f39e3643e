// native_Fini and native_Init, 3000 times each, on this thread while four
// caller threads run native_GetNandMaker, native_SetBackLight and
// native_MemoryDDRTest without pause against the real backend. Every call
// must answer as bound or as unbound, each unbound answer with its
// null-entry line: never a jump into a closed library.
#pragma once

#include <gtest/gtest.h>
#include <jni.h>
#include <standin/LogRecorder.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BackendLookups.h"
#include "TestRoot.h"

namespace finirace {

constexpr int kPasses = 3000;
constexpr int kCallers = 4;
constexpr jint kLevel = 5;
constexpr jlong kMemorySize = 4096;
constexpr jsize kMakerSize = 128;
constexpr char kMaker[] = "ZQ-NAND-7";

constexpr char kNandNull[] = "[com_citjni--com_citjni_GetNandMaker] GetNandMaker pointer is null!\n";
constexpr char kBackNull[] = "[com_citjni--com_citjni_SetBackLight] SetBackLight pointer is null!\n";
constexpr char kMemNull[] = "[com_citjni--com_citjni_MemoryDDRTest] MemoryDDRTest pointer is null!\n";
constexpr char kBackendBacklight[] = "ft_cit_leds_bg_light val=5 \n";

// The nodes the three steps read and write, in the test root.
inline void MakeNodes(const testkit::TestRoot& root) {
  root.MakeNode("/sys/class/nandtype/zelqonand/nandmaker", kMaker);
  root.MakeNode("/sys/class/leds/lcd-backlight/brightness");
  root.MakeNode("/sys/devices/virtual/graphics/fb0/blank");
}

// What one round of the three calls answered.
struct Round {
  jint nand;
  std::string maker;  // the array's first bytes after the call
  jint backlight;
  jlong memory;
};

struct Answers {
  long nandBound = 0, nandNull = 0, backBound = 0, backNull = 0, memBound = 0, memNull = 0;
  std::vector<std::string> odd;  // answers the bridge may not give

  void Count(const Round& r) {
    if (r.nand == 1 && r.maker == kMaker) {
      ++nandBound;
    } else if (r.nand == 0) {
      ++nandNull;
    } else {
      Odd("GetNandMaker " + std::to_string(r.nand) + " \"" + r.maker + "\"");
    }
    if (r.backlight == 1) {
      ++backBound;
    } else if (r.backlight == 0) {
      ++backNull;
    } else {
      Odd("SetBackLight " + std::to_string(r.backlight));
    }
    if (r.memory >= 0) {
      ++memBound;
    } else if (r.memory == -1) {
      ++memNull;
    } else {
      Odd("MemoryDDRTest " + std::to_string(r.memory));
    }
  }
  void Odd(const std::string& what) {
    if (odd.size() < 10) odd.push_back(what);
  }
  void Add(const Answers& o) {
    nandBound += o.nandBound, nandNull += o.nandNull, backBound += o.backBound;
    backNull += o.backNull, memBound += o.memBound, memNull += o.memNull;
    for (const auto& s : o.odd) Odd(s);
  }
};

// A caller thread's life: calls rounds while keepGoing() and counts each.
using Caller = std::function<void(const std::function<bool()>& keepGoing, Answers& answers)>;

// Lines of the bridge (and of the backend) by text.
struct Lines {
  std::map<std::string, long> bridge, backend;
  std::vector<std::string> other;
  void Take() {
    for (const auto& l : standin::TakeLogLines()) {
      if (l.priority == 6 && l.tag == "CITJni") {
        ++bridge[l.text];
      } else if (l.priority == 6 && l.tag.empty()) {
        ++backend[l.text];
      } else if (other.size() < 10) {
        other.push_back(std::to_string(l.priority) + " " + l.tag + " " + l.text);
      }
    }
  }
};

// Starts with the backend bound; `fini` and `init` are the two natives as
// this side calls them. The log must be recording.
inline void Run(const testkit::TestRoot& root, const Caller& caller, const std::function<jint()>& fini,
                const std::function<jint()>& init) {
  const std::vector<std::string> initLines = RealBackendInitLines(root.At("/system/lib/libvarnoc.so"), nullptr);
  ASSERT_EQ(init(), 0);
  standin::TakeLogLines();

  std::atomic<bool> done{false};
  std::atomic<int> started{0};
  std::mutex mu;
  Answers answers;
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&] {
      Answers mine;
      bool first = true;
      caller(
          [&] {
            if (first) {
              ++started;
              first = false;
            }
            return !done.load();
          },
          mine);
      std::lock_guard<std::mutex> lock(mu);
      answers.Add(mine);
    });
  }
  // Every caller is in its loop before the first pass.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (started.load() < kCallers && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(started.load(), kCallers);

  Lines lines;
  int finiOnes = 0, initZeros = 0;
  for (int pass = 0; pass < kPasses; ++pass) {
    finiOnes += fini() == 1;
    initZeros += init() == 0;
    if (pass % 100 == 0) lines.Take();  // keeps the recorder small
  }
  done = true;
  for (auto& t : callers) t.join();
  lines.Take();

  EXPECT_EQ(finiOnes, kPasses);
  EXPECT_EQ(initZeros, kPasses);
  EXPECT_EQ(answers.odd, std::vector<std::string>{});
  EXPECT_GT(answers.nandBound + answers.backBound + answers.memBound, 0);
  // Each unbound answer came with its null-entry line, each bound
  // backlight call with the backend's own line; nothing else was logged
  // but the lines of native_Init, once a pass.
  std::map<std::string, long> want;
  for (const auto& l : initLines) want[l] += kPasses;
  if (answers.nandNull) want[kNandNull] = answers.nandNull;
  if (answers.backNull) want[kBackNull] = answers.backNull;
  if (answers.memNull) want[kMemNull] = answers.memNull;
  EXPECT_EQ(lines.bridge, want);
  std::map<std::string, long> backend;
  if (answers.backBound) backend[kBackendBacklight] = answers.backBound;
  EXPECT_EQ(lines.backend, backend);
  EXPECT_EQ(lines.other, std::vector<std::string>{});
  printf("calls bound/unbound: GetNandMaker %ld/%ld, SetBackLight %ld/%ld, MemoryDDRTest %ld/%ld\n",
         answers.nandBound, answers.nandNull, answers.backBound, answers.backNull, answers.memBound, answers.memNull);
}

}  // namespace finirace
