// Utility module in process: route table reading, DNS store, proxy,
// timers, the pseudo-terminal, the pppd vector and "envargs".
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <LogCapture.h>
#include <TestRoot.h>
#include <cutils/properties.h>
#include <device/Sleep.h>
#include <standin/Properties.h>

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "TollanHarness.h"
#include "tarvoNet.h"
#include "tarvoUtils.h"

namespace {

// Write puts these column titles ahead of each body, so the rows under test start on the second
// line, as in the kernel's file.
const char kRouteHeader[] =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT   \n";

// Builds one table row, with the columns the tests do not vary set to 0. Addresses are hex words
// with the first byte last: 0101A8C0 is 192.168.1.1.
std::string Line(const char* ifName, const char* dest, const char* gw, const char* flags, int metric,
                 const char* mask) {
  std::ostringstream s;
  s << ifName << "\t" << dest << "\t" << gw << "\t" << flags << "\t0\t0\t" << metric << "\t" << mask
    << "\t0\t0\t0\n";
  return s.str();
}

// Feeds the lookups a made-up route table through the test root, so rows the kernel would not
// readily produce can be tried without touching real routes.
class RouteFileTest : public ::testing::Test {
 protected:
  void Write(const std::string& body) { root_.MakeNode("/proc/net/route", kRouteHeader + body); }
  testkit::TestRoot root_;
};

TEST_F(RouteFileTest, LookupMatchesKindInterfaceMetricAndDestination) {
  Write(Line("eth0", "00000000", "0101A8C0", "0003", 0, "00000000") +
        Line("wl0", "00000000", "0132A8C0", "0001", 0, "00000000") +  // not a gateway route
        Line("wl0", "00000000", "0232A8C0", "0003", 0, "00000000") +
        Line("wl0", "00000000", "0932A8C0", "0003", 1, "00000000") +
        Line("wl0", "0101010A", "0232A8C0", "0005", 0, "FFFFFFFF") +
        Line("wl0", "0201010A", "0232A8C0", "0003", 0, "FFFFFFFF") +  // no host flag
        Line("wl0", "0301010A", "0232A8C0", "0007", -1, "FFFFFFFF"));
  struct Case {
    int kind, metric;
    const char* dest;
    int found;
    uint32_t gateway;
    int16_t metricOut;
  } cases[] = {
      {TARVO_ROUTE_KIND_DEFAULT, -1, "0.0.0.0", 1, 0x0232A8C0, 0},
      {TARVO_ROUTE_KIND_DEFAULT, 1, "0.0.0.0", 1, 0x0932A8C0, 1},
      {TARVO_ROUTE_KIND_DEFAULT, 7, "0.0.0.0", 0, 0, 0},
      {TARVO_ROUTE_KIND_HOST, -1, "10.1.1.1", 1, 0x0232A8C0, 0},
      {TARVO_ROUTE_KIND_HOST, -1, "10.1.1.2", 0, 0, 0},
      {TARVO_ROUTE_KIND_HOST, -1, "10.1.1.3", 1, 0x0232A8C0, -1},
      {TARVO_ROUTE_KIND_HOST, -1, "0.0.0.0", 0, 0, 0},
      {2, -1, "0.0.0.0", 0, 0, 0},
  };
  for (const auto& c : cases) {
    RouteInfo r{};
    EXPECT_EQ(findInRouteTable("wl0", c.kind, c.metric, inet_addr(c.dest), &r), c.found)
        << c.kind << " " << c.metric << " " << c.dest;
    // After a miss the contents of r are not checked, so callers must look at the result first.
    if (c.found) {
      EXPECT_EQ(r.gateway, c.gateway) << c.dest;
      EXPECT_EQ(r.metric, c.metricOut) << c.dest;
    }
  }
  RouteInfo r{};
  EXPECT_EQ(findInRouteTable("wl", TARVO_ROUTE_KIND_DEFAULT, -1, 0, &r), 0);  // exact name only
}

TEST_F(RouteFileTest, ReadingStopsAtTheFirstBrokenLineAndMissingFileIsLogged) {
  // The second row would match, but the broken one before it ends the reading, so the result is 0.
  Write("wl0\t00000000\tzz\n" + Line("wl0", "00000000", "0232A8C0", "0003", 0, "00000000"));
  RouteInfo r{};
  EXPECT_EQ(tarvoNetGetDefaultRoute("wl0", &r), 0);
  // Titles without rows are a normal empty table and also give 0.
  Write("");
  EXPECT_EQ(tarvoNetGetDefaultRoute("wl0", &r), 0);
  // The capture begins after the earlier lookups, so the single expected line belongs to the
  // missing file.
  testkit::LogCapture log;
  unlink(root_.At("/proc/net/route").c_str());
  EXPECT_EQ(findInRouteTable("wl0", TARVO_ROUTE_KIND_DEFAULT, -1, 0, &r), 0);
  ASSERT_EQ(log.Texts().size(), 1u);
  EXPECT_EQ(log.Texts()[0], "[tollan-net] findInRouteTable() fail ,open file error,  err=No such file or directory");
}

TEST_F(RouteFileTest, WithoutWifiInterfacePropertyTheDefaultNameIsUsed) {
  // The property directory is fresh, so wifi.interface has no value here.
  standin::SetPropertyDir(root_.At("/props").c_str());
  Write(Line("tiwlan0", "00000000", "0232A8C0", "0003", 0, "00000000"));
  testkit::LogCapture log;
  tarvoUtilAddHostRouteForWifi("10.9.9.9");
  auto t = log.Texts();
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t[0], "[tollan-util] tarvoUtilAddHostRouteForWifi() ifname=tiwlan0 ipaddr=10.9.9.9");
  EXPECT_NE(std::find(t.begin(), t.end(), "[tarvo-net] print route info : gway=192.168.50.2"), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "[tollan-net] tarvoNetAddHostRoute() gw=192.168.50.2"), t.end());
  standin::SetPropertyDir(nullptr);
}

// Properties live as files in the test root, so a test can set them freely and also read the raw
// stored value. The directory is set before tarvoUtilInit, and TearDown switches it off while
// root_ still exists.
class PropertyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::SetPropertyDir(root_.At("/props").c_str());
    tarvoUtilInit();
  }
  void TearDown() override { standin::SetPropertyDir(nullptr); }
  // In libcutils property_get also gives the default for an empty value, so tests that expect an
  // empty value read the file instead.
  std::string Get(const char* key) {
    char v[PROPERTY_VALUE_MAX];
    property_get(key, v, "<unset>");
    return v;
  }
  testkit::TestRoot root_;
};

TEST_F(PropertyTest, DnsPairIsRestoredOnceAndEmptyValuesComeBackEmpty) {
  property_set("net.dns1", "8.8.4.4");
  tarvoUtilSaveDns();
  property_set("net.dns1", "10.64.0.1");
  property_set("net.dns2", "10.64.0.9");
  tarvoUtilRestoreDns();
  EXPECT_EQ(Get("net.dns1"), "8.8.4.4");
  EXPECT_EQ(root_.Read("/props/net.dns2"), "");  // written back as the empty value
  property_set("net.dns1", "1.1.1.1");
  tarvoUtilRestoreDns();  // a second restore writes nothing
  EXPECT_EQ(Get("net.dns1"), "1.1.1.1");
}

TEST_F(PropertyTest, ProxyByApnTypeCaseSensitive) {
  property_set("net.gprs.http-proxy", "old");
  testkit::LogCapture log;
  // The type is compared by case, so NET is refused with 0 and the old proxy stays.
  EXPECT_EQ(tarvoUtilSetHttpProxy("NET"), 0);
  EXPECT_EQ(Get("net.gprs.http-proxy"), "old");
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].priority, 6);
  EXPECT_EQ(log.Lines()[0].text, "[tollan-util] tarvoUtilSetHttpProxy()  error, apnType wrong =NET");
  EXPECT_EQ(tarvoUtilSetHttpProxy("wap"), 1);
  EXPECT_EQ(Get("net.gprs.http-proxy"), "http://10.0.0.172:80/");
  // For net the proxy is cleared by storing an empty value, which replaces the wap address set
  // just before.
  EXPECT_EQ(tarvoUtilSetHttpProxy("net"), 1);
  EXPECT_EQ(root_.Read("/props/net.gprs.http-proxy"), "");
  EXPECT_EQ(log.Texts().back(), "[tollan-util] tarvoUtilSetHttpProxy()  key=net.gprs.http-proxy, val=");
}

// Atomic because the timer may call Tick on another thread while the test reads the sum.
std::atomic<int> gTicks{0};
// Adds the value given at the start, so the sum shows both that the timer fired and which value it
// carried.
void Tick(union sigval v) { gTicks += v.sival_int; }

TEST(TimerTest, CycleTimerFiresWithItsValueUntilDeletedAndDeletesOnce) {
  gTicks = 0;
  TarvoTimer t = TARVO_NO_TIMER;
  // The result is 1 even when no timer is made, so a caller has to look at the handle, not the
  // result.
  EXPECT_EQ(tarvoUtilStartCycleTimer(1, 50, nullptr, Tick), 1);  // no place: nothing made
  EXPECT_EQ(tarvoUtilStartCycleTimer(1, 50, &t, nullptr), 1);
  EXPECT_EQ(t, TARVO_NO_TIMER);
  auto begin = std::chrono::steady_clock::now();
  ASSERT_EQ(tarvoUtilStartCycleTimer(3, 50, &t, Tick), 1);
  EXPECT_NE(t, TARVO_NO_TIMER);
  // Three ticks of value 3 make 9. At 50 ms per period they need at least 150 ms, measured from
  // before the start.
  ASSERT_TRUE(tollantest::WaitFor([] { return gTicks.load() >= 9; }, 10000));
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(150));
  // A remainder would mean that some tick carried a value other than 3.
  EXPECT_EQ(gTicks.load() % 3, 0);
  tarvoUtilDeleteTimer(&t);
  EXPECT_EQ(t, TARVO_NO_TIMER);
  // The first delete reset the handle, so this one, like the null one below, has nothing to
  // delete.
  tarvoUtilDeleteTimer(&t);
  tarvoUtilDeleteTimer(nullptr);
  // Lets a callback already under way finish before the count is taken. The 200 ms after it cover
  // four periods in which nothing may be added.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  int after = gTicks.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(gTicks.load(), after);
}

// The daemon ends by returning from main while the timers' serving thread
// still waits for signals; a stop before any timer fired must leave nothing
// that thread touched unordered with the process's exit (a thread checker
// ends the child with its own status if it does).
TEST(TimerTest, ProcessEndsSoundlyWhenNoTimerEverFired) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TarvoTimer t = TARVO_NO_TIMER;
        int made = tarvoUtilStartCycleTimer(1, 60000, &t, Tick);
        tarvoUtilDeleteTimer(&t);
        exit(made == 1 && t == TARVO_NO_TIMER ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(EnvArgsTest, EachByteBecomesTwoLettersTerminatorsIncluded) {
  const char* args[] = {"a", "pppd", "", nullptr};
  char out[64];
  // The terminator counts as a byte: a takes 2 bytes, pppd 5 and the empty string 1, which is 8
  // bytes or 16 letters. The high half comes first, counted from A: 'a' is 0x61 and becomes GB.
  ASSERT_EQ(tarvoUtilEncodeEnvArgs(const_cast<char* const*>(args), out, sizeof(out)), 4 + 10 + 2);
  EXPECT_STREQ(out, "GBAAHAHAHAGEAAAA");
  // Sixteen letters need a 17th place for the closing zero, so a buffer of 16 is refused.
  EXPECT_EQ(tarvoUtilEncodeEnvArgs(const_cast<char* const*>(args), out, 16), -1);
}

TEST(AppendArgsDeathTest, MoreThanFiftySlotsIsFatal) {
  const char* dst[TARVO_PPPD_MAX_ARGS] = {};
  const char* const list[] = {"a", "b", nullptr};
  // The result is the next free index, 47 plus two entries; the null that ends the list is not
  // counted.
  EXPECT_EQ(tarvoUtilAppendArgs(dst, 47, list), 49);
  EXPECT_STREQ(dst[48], "b");
  // Starting at 49, the second entry would need index 50, past the last slot. The death test runs
  // this in a child process, so the test program itself goes on.
  EXPECT_DEATH(tarvoUtilAppendArgs(dst, 49, list), "beginIndex\\+i < dstArgsNum : tarvoUtils : ");
}


TEST(PppdArgLogTest, ThePasswordIsLeftOutWhereverItStands) {
  // Each vector as the lines it logs ('|' between them).
  struct Case {
    std::vector<const char*> args;
    const char* password;
    const char* logged;
  } cases[] = {
      {{"pppd", "user", "bob", "password", "pw"}, "pw", "pppd|user|bob|password"},
      // one more option before it: the slot of the password moves
      {{"pppd", "debug", "user", "bob", "password", "pw", "unit", "1"}, "pw", "pppd|debug|user|bob|password|unit|1"},
      {{"pppd", "password", "pw", "user", "bob"}, "pw", "pppd|password|user|bob"},
      // the password as another argument too, and an option without a value
      {{"pppd", "user", "pw", "password", "pw"}, "pw", "pppd|user|password"},
      {{"pppd", "user", "bob", "password"}, "pw", "pppd|user|bob|password"},
      // an empty password hides nothing else
      {{"pppd", "unit", "", "password", ""}, "", "pppd|unit||password"},
  };
  for (const auto& c : cases) {
    testkit::LogCapture log;
    tarvoUtilLogPPPdArgs(c.args.data(), static_cast<int>(c.args.size()), c.password);
    const std::string argLine = "[tollan-util] pppd arg : ";
    std::string logged;
    const std::vector<std::string> lines = log.Texts();
    for (size_t i = 0; i < lines.size(); ++i) {
      ASSERT_EQ(lines[i].rfind(argLine, 0), 0u) << lines[i];
      logged += (i > 0 ? "|" : "") + lines[i].substr(argLine.size());
    }
    EXPECT_EQ(logged, c.logged);
  }
}
TEST(PtyTest, SlaveIsTheOwnersOnlyMasterNeverBlocksAndBytesPass) {
  int master = 0;
  char path[TARVO_PTY_PATH_LEN];
  ASSERT_EQ(tarvoUtilGetPTY(&master, path), 1);
  struct stat st;
  ASSERT_EQ(stat(path, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // it carries the PAP password
  EXPECT_TRUE(fcntl(master, F_GETFD) & FD_CLOEXEC);
  EXPECT_TRUE(fcntl(master, F_GETFL) & O_NONBLOCK);
  int slave = open(path, O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  ASSERT_EQ(write(master, "x\n", 2), 2);
  char buf[8];
  EXPECT_GT(read(slave, buf, sizeof(buf)), 0);
  close(slave);
  close(master);
}

// Starts a fake pppd from the fixed path. The mode file tells it how to behave, and it leaves its
// pid, arguments and envargs in the same directory for the tests to read. The pseudo-terminal is a
// real one, through the link to /dev/ptmx.
class PppdProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.Symlink("/system/bin/pppd", TOLLAN_FAKE_PPPD);
    root_.Symlink("/dev/ptmx", "/dev/ptmx");
    root_.MakeNode("/pppd/mode", "quiet");
    setenv("QN_FAKE_PPPD_DIR", root_.At("/pppd").c_str(), 1);
    // Waits are recorded in microseconds instead of slept. The handler holds this, so TearDown
    // must remove it before the fixture goes away.
    device::SetSleepHandler([this](unsigned long long us) { sleeps_.push_back(us); });
    tarvoUtilInit();
  }
  void TearDown() override {
    device::SetSleepHandler(nullptr);
    unsetenv("QN_FAKE_PPPD_DIR");
  }
  testkit::TestRoot root_;
  std::vector<unsigned long long> sleeps_;
};

TEST_F(PppdProcessTest, VectorEnvargsAndLogsKeepThePasswordOutOfTheLog) {
  int master = 0;
  char path[TARVO_PTY_PATH_LEN];
  ASSERT_EQ(tarvoUtilGetPTY(&master, path), 1);
  testkit::LogCapture log;
  ASSERT_EQ(tarvoUtilStartPPPd(path, "alice", "s3cret-pw", "1"), 1);
  EXPECT_EQ(tarvoUtilIsPPPdRunning(), 1);
  EXPECT_EQ(sleeps_, (std::vector<unsigned long long>{500000}));
  // Every file read below, "pid" too: the fake writes it last, and the stop
  // below would end a fake that has not written it yet.
  for (const char* file : {"/pppd/argv", "/pppd/envargs", "/pppd/pid"})
    ASSERT_TRUE(tollantest::WaitFor([&] { return root_.Exists(file); }, 10000)) << file;
  std::string expected = std::string("pppd\n") + path +
                         "\n115200\ndebug\nnoccp\nnovj\nnovjccomp\nmtu\n1400\nmru\n1400\nlinkname\ntollan\n"
                         "lcp-max-terminate\n0\nipcp-accept-local\nipcp-accept-remote\nnoipdefault\nnodetach\n"
                         "usepeerdns\nipcp-restart\n1\nlcp-restart\n1\nunit\n1\nuser\nalice\npassword\ns3cret-pw\n";
  EXPECT_EQ(root_.Read("/pppd/argv"), expected);
  // "envargs" decodes back to the same vector, terminators included.
  std::string env = root_.Read("/pppd/envargs"), decoded;
  ASSERT_EQ(env.size() % 2, 0u);
  for (size_t i = 0; i < env.size(); i += 2) decoded += static_cast<char>((env[i] - 'A') << 4 | (env[i + 1] - 'A'));
  std::string nul = expected;
  for (char& c : nul) if (c == '\n') c = '\0';
  EXPECT_EQ(decoded, nul);

  // Second start while one is known: refused, nothing forked.
  EXPECT_EQ(tarvoUtilStartPPPd(path, "alice", "s3cret-pw", "1"), 0);
  sleeps_.clear();
  tarvoUtilStopPPPd();
  EXPECT_EQ(sleeps_, (std::vector<unsigned long long>{2000000}));
  EXPECT_EQ(tarvoUtilIsPPPdRunning(), 0);
  // The parent's lines; the child logs to its own copy of the recorder.
  for (const auto& t : log.Texts()) EXPECT_EQ(t.find("s3cret-pw"), std::string::npos) << t;
  auto t = log.Texts();
  EXPECT_NE(std::find(t.begin(), t.end(), "[tollan-util] tarvoUtilStartPPPd() fail, pppd is alreay run pid=" +
                                               root_.Read("/pppd/pid")),
            t.end());
  ASSERT_TRUE(tollantest::WaitFor(
      [&] {
        tarvoUtilWaitPPPdExit();
        return waitpid(-1, nullptr, WNOHANG) < 0;  // nothing left to reap
      },
      10000));
  close(master);
}

TEST_F(PppdProcessTest, EveryArgumentButThePasswordIsLogged) {
  // Lines of a forked child would go to the file, the parent's to the capture.
  std::string logFile = root_.At("/child.log");
  setenv("QN_ANDROID_LOG_FILE", logFile.c_str(), 1);
  root_.MakeNode("/pppd/mode", "exit");
  int master = 0;
  char path[TARVO_PTY_PATH_LEN];
  ASSERT_EQ(tarvoUtilGetPTY(&master, path), 1);
  // The password is left out where it stands, and so is every argument
  // that equals it: the user, a fixed option or value.
  struct Case {
    const char* user;
    const char* password;
    int logged;     // of the 30 arguments
    bool inOthers;  // a part of other arguments ("1" of "115200")
  } cases[] = {{"bob", "pw-hidden", 29, false},
               {"alice", "alice", 28, false},
               {"bob", "noccp", 28, false},
               {"bob", "1", 26, true}};
  for (const auto& c : cases) {
    unlink(logFile.c_str());
    testkit::LogCapture log;
    ASSERT_EQ(tarvoUtilStartPPPd(path, c.user, c.password, "1"), 1) << c.password;
    ASSERT_TRUE(tollantest::WaitFor([&] { return tarvoUtilWaitPPPdExit() == 3; }, 10000)) << c.password;
    std::vector<standin::LogLine> lines = standin::ReadLogFile(logFile);
    for (const auto& l : log.Lines()) lines.push_back(l);
    const std::string argLine = "[tollan-util] pppd arg : ";
    int args = 0;
    for (const auto& l : lines) {
      if (l.text.rfind(argLine, 0) != 0) continue;
      ++args;
      EXPECT_NE(l.text.substr(argLine.size()), c.password) << l.text;
      if (!c.inOthers) {
        EXPECT_EQ(l.text.find(c.password), std::string::npos) << l.text;
      }
    }
    EXPECT_EQ(args, c.logged) << c.password;
  }
  unsetenv("QN_ANDROID_LOG_FILE");
  close(master);
}

TEST_F(PppdProcessTest, EveryEndedChildIsReapedButOnlyTheKnownPppdsEndCounts) {
  int master = 0;
  char path[TARVO_PTY_PATH_LEN];
  ASSERT_EQ(tarvoUtilGetPTY(&master, path), 1);
  testkit::LogCapture log;
  // While the file is missing or empty the text gives 0, so the first wait below asks for a pid
  // above 0.
  auto pidFile = [&] { return atoi(root_.Read("/pppd/pid").c_str()); };
  ASSERT_EQ(tarvoUtilStartPPPd(path, "a", "b", "1"), 1);
  ASSERT_TRUE(tollantest::WaitFor([&] { return pidFile() > 0; }, 10000));
  pid_t first = pidFile();
  tarvoUtilStopPPPd();  // forgets it; its end is handled later
  ASSERT_EQ(tarvoUtilStartPPPd(path, "a", "b", "1"), 1);
  ASSERT_TRUE(tollantest::WaitFor([&] { return pidFile() != first; }, 10000));
  pid_t second = pidFile();
  // State Z is a process that has ended but is not reaped. Waiting for it means the next call
  // surely has an ended child to collect.
  ASSERT_TRUE(tollantest::WaitFor([&] { return tollantest::ProcessState(first) == 'Z'; }, 10000));
  EXPECT_EQ(tarvoUtilWaitPPPdExit(), -1);  // not the known pppd
  // State 0 shows that the first process is gone from the process table: it was reaped although
  // the call returned -1.
  EXPECT_EQ(tollantest::ProcessState(first), 0);
  // The end of the forgotten process must not be taken for the end of the second one.
  EXPECT_EQ(tarvoUtilIsPPPdRunning(), 1);
  kill(second, SIGTERM);
  ASSERT_TRUE(tollantest::WaitFor([&] { return tollantest::ProcessState(second) == 'Z'; }, 10000));
  // This time the ended child is the known pppd, so its own result, 0, is returned and it no
  // longer counts as running.
  EXPECT_EQ(tarvoUtilWaitPPPdExit(), 0);
  EXPECT_EQ(tarvoUtilIsPPPdRunning(), 0);
  close(master);
}

}  // namespace
