/*
 * Checks the lookup of a process number by name, first over a made-up /proc tree with odd entries
 * and then over the real one. A result of 0 means that nothing matched or that /proc could not be
 * opened.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "Capture.h"
#include "TestRoot.h"

extern "C" int find_pid_by_name(const char* name);

namespace {

// Gives the second word of the status file, so "Name:\tinit" yields "init"; a missing file yields
// an empty string.
std::string StatusName(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key, name;
  in >> key >> name;
  return name;
}

class FakeProc : public testing::Test {
 protected:
  testkit::TestRoot root;
  void SetUp() override {
    root.MakeNode("/proc/17/status", "Name:\tcom.android.phone.x\nState:\tS\n");
    root.MakeNode("/proc/23/status", "Name:\tgsm0710d\n");
    root.MakeNode("/proc/31/status", "Name:\n");        // no second word
    root.MakeNode("/proc/40/status", "");               // nothing to read
    root.MakeNode("/proc/self/status", "Name:\tself\n");  // not a number
    root.MakeNode("/proc/7x/status", "Name:\tdigitfirst\n");
    root.MakeDir("/proc/55");                           // no status file
  }
};

}  // namespace

// The comparison ends at 12 characters or at the end of a name. "gsm0710" fails at its eighth
// position, where its end meets the 'd' of "gsm0710d", while "com.android." is exactly 12 long and
// matches.
TEST_F(FakeProc, MatchesOverAtMostTwelveCharacters) {
  struct { const char* name; int pid; } cases[] = {
      {"gsm0710d", 23},
      {"gsm0710", 0},           // shorter name: exact match only
      {"gsm0710dd", 0},
      {"com.android.phone.x", 17},
      {"com.android.ph", 17},   // 12 characters or more: a prefix of 12
      {"com.android.", 17},
      {"com.android", 0},
      {"self", 0},
      {"digitfirst", 7},        // the entry's name read as a number
      {"nobody", 0},
  };
  for (auto& c : cases) EXPECT_EQ(find_pid_by_name(c.name), c.pid) << c.name;
}

TEST(ProcessLookup, NoProcFolderGivesZeroAndItsLine) {
  testkit::TestRoot root;
  testing::internal::CaptureStderr();
  EXPECT_EQ(find_pid_by_name("init"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot open /proc\n");
}

TEST(ProcessLookup, FindsARunningProcessInTheRealProc) {
  std::string self = StatusName(getpid());
  ASSERT_FALSE(self.empty());
  int pid = find_pid_by_name(self.c_str());
  ASSERT_NE(pid, 0);
  // Another process sharing the first 12 characters may be found first, so the test does not
  // insist on its own number.
  EXPECT_EQ(StatusName(pid).substr(0, 12), self.substr(0, 12));
  EXPECT_EQ(find_pid_by_name("no-such-process-name-here"), 0);
}
