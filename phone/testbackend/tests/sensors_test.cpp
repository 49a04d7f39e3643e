// Sensor readers and switches, battery identifier, memory card, memory
// test, clock and power steps over nodes in a test root and the seams.
#include <gtest/gtest.h>
#include <linux/rtc.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>

#include "Capture.h"
#include "LogCapture.h"
#include "SeamTrace.h"
#include "StandardInputClosed.h"
#include "TestRoot.h"
#include "Varnoc.h"

namespace {

using standin::LogLine;

// googletest builds a new fixture object for each test, so the nodes, seam events and log lines
// that one test leaves behind cannot reach the next.
class Steps : public testing::Test {
 protected:
  testkit::TestRoot root;
  testkit::SeamTrace trace;
  testkit::LogCapture log;
};

// The steps in this table share one contract: put the node's bytes in the caller's buffer and
// return their count, or return -1 when the node is missing. A row with a switch node also expects
// the step to write to that node.
struct ReaderCase {
  const char* name;
  int (*step)(char*);
  const char* path;
  const char* switchNode;  // written with "1" first, or nullptr
};

// F_GETFD fails for a number that is not open, so the sum is the number of open descriptors below
// 1024. Equal counts before and after a call show that the call left none open.
int OpenDescriptors() {
  int n = 0;
  for (int fd = 0; fd < 1024; ++fd) n += fcntl(fd, F_GETFD) != -1;
  return n;
}

// What another program may do just after the recovery step has opened the
// command file and set its mode; run once by the test's own fchmod, which
// stands in for that moment.
std::function<void()> g_afterModeSet;

}  // namespace

extern "C" int fchmod(int fd, mode_t mode) noexcept {
  const int result = static_cast<int>(syscall(SYS_fchmod, fd, mode));
  if (g_afterModeSet) {
    auto effect = std::move(g_afterModeSet);
    g_afterModeSet = nullptr;
    effect();
  }
  return result;
}

TEST_F(Steps, ReadersGiveTheRawBytesAndTheirCount) {
  const ReaderCase cases[] = {
      {"psensor 2cm", ft_cit_psensor_get_2cm, "/sys/class/input/input5/ps_data", nullptr},
      {"psensor 4cm", ft_cit_psensor_get_4cm, "/sys/class/input/input5/ps_data", nullptr},
      {"nand maker", ft_cit_nand_maker, "/sys/class/nandtype/zelqonand/nandmaker", nullptr},
      {"headset", ft_cit_detect_headset, "/sys/class/switch/h2w/state", nullptr},
      {"ecompass", ft_cit_ecompass_test, "/data/test_compass", nullptr},
      {"mv36 light", ft_cit_mv36_lightsensor_get_value, "/sys/class/input/input4/als_data", nullptr},
      {"mv36 proximity", ft_cit_mv36_proximitysensor_get_value, "/sys/class/input/input5/ps_data",
       "/sys/class/input/input5/enable_ps"},
      {"battery", ft_get_battery_id, "/sys/class/power_supply/battery/manufacturer", nullptr},
  };
  for (const auto& c : cases) {
    // Three rows read the same ps_data path. The node is made anew here and removed at the end of
    // the round, so no row depends on what an earlier one left.
    root.MakeNode(c.path, "12 34\n");
    if (c.switchNode) root.MakeNode(c.switchNode);
    char buffer[129];
    // The zero fill ends the text for the string comparison below, whether or not the step adds a
    // terminator.
    memset(buffer, 0, sizeof buffer);
    // "12 34" is five characters and the newline is the sixth: the step passes the newline on
    // instead of trimming it.
    EXPECT_EQ(c.step(buffer), 6) << c.name;
    EXPECT_STREQ(buffer, "12 34\n") << c.name;
    if (c.switchNode) {
      EXPECT_EQ(root.Take(c.switchNode), "1") << c.name;
    }
    std::remove(root.At(c.path).c_str());
    EXPECT_EQ(c.step(buffer), -1) << c.name;
  }
}

// The self-tests write 1 and read the same file back.
TEST_F(Steps, SelfTestsWriteThenReadTheSameFile) {
  root.MakeNode("/sys/class/input/input2/selftest");
  root.MakeNode("/sys/class/input/input3/test");
  char buffer[129] = {};
  // The 1 is a byte count: the step writes the single character "1" and reads that one byte back.
  EXPECT_EQ(ft_cit_mv37_gsensor_test_start(buffer), 1);
  EXPECT_STREQ(buffer, "1");
  const std::vector<LogLine> line = {{6, "", "##############33ft_cit_mv37_gsensor_test_start !\n "}};
  EXPECT_EQ(log.Lines(), line);
  std::string out = StdoutOf([&] { EXPECT_EQ(ft_cit_ecompass_test_start(buffer), 1); });
  // rfind with start position 0 can match at index 0 and nowhere else, so this checks that the
  // output begins with the text and leaves the rest open.
  EXPECT_EQ(out.rfind("[ovrel]ft_cit_ecompass_auto_test\n", 0), 0u) << out;
  EXPECT_EQ(root.Read("/sys/class/input/input3/test"), "1");
  std::remove(root.At("/sys/class/input/input2/selftest").c_str());
  // The step does not create a missing node. If it did, it would read its own "1" back and return
  // 1.
  EXPECT_EQ(ft_cit_mv37_gsensor_test_start(buffer), -1);
}

TEST_F(Steps, CountOnlyReadersAndSwitches) {
  const std::pair<int (*)(), const char*> counts[] = {
      {ft_cit_proximitysensor_get_value, "/sys/class/proximity/apds9120/distance"},
      {ft_cit_lightsensor_get_value, "/sys/class/sensors/sensor1/lightness"},
      {ft_cit_gsensor_get_value, "/sys/class/lightsensor/apds9005/lux"},
  };
  for (auto [step, path] : counts) {
    // The paths differ from row to row, so the node is still missing at this point without any
    // cleanup.
    EXPECT_EQ(step(), -1) << path;
    root.MakeNode(path, "250");
    EXPECT_EQ(step(), 3) << path;  // the count, not the value
  }
  EXPECT_EQ(ft_cit_mv37_lightsensor_test_start(), -1);
  root.MakeNode("/sys/class/input/input4/enable_als");
  // A switch step returns 0 on success, unlike the readers above, whose success is a byte count.
  EXPECT_EQ(ft_cit_mv37_lightsensor_test_start(), 0);
  EXPECT_EQ(root.Take("/sys/class/input/input4/enable_als"), "1");
  EXPECT_EQ(ft_cit_mv37_lightsensor_test_end(), 0);
  EXPECT_EQ(root.Take("/sys/class/input/input4/enable_als"), "0");
}

TEST_F(Steps, BatteryIdentifierFailureLeavesTheErrorText) {
  char buffer[129];
  memset(buffer, 0, sizeof buffer);
  // A failure is reported twice, by the return value and by a text in the buffer that holds the
  // same -1, so a caller that merely shows the buffer still displays the failure.
  EXPECT_EQ(ft_get_battery_id(buffer), -1);
  EXPECT_STREQ(buffer, "error:-1");
  root.MakeNode("/sys/class/power_supply/battery/manufacturer");  // empty: a failed read too
  EXPECT_EQ(ft_get_battery_id(buffer), -1);
  EXPECT_STREQ(buffer, "error:-1");
}

TEST_F(Steps, MemoryCardFromThePartitionTable) {
  // Both card steps run on the same table. Their results are kept apart because they differ for an
  // empty table: the status step gives -1 as for a missing card, while the detect step gives 0.
  struct Case {
    const char* what;
    const char* table;  // nullptr: no table
    int status;
    const char* size;
    int detect;
  };
  // In the first row the mmcblk0 line is passed over and the third field of the mmcblk1 line, 512,
  // becomes the text "512\n". The leading spaces and the width of the gaps between fields do not
  // matter.
  const Case cases[] = {
      {"card", "major minor  #blocks  name\n\n 179 0 7634944 mmcblk0\n 179       32        512 mmcblk1\n", 0, "512\n", 1},
      {"card partition first", "  179   33   1024 mmcblk1p1\n", 0, "1024\n", 1},
      // A line with the name but not the four fields of a partition is no card.
      {"short card line", "mmcblk1\n", -1, "", -1},
      {"card line without its size", " 179 32 mmcblk1\n", -1, "", -1},
      {"short line, then the card", "mmcblk1 here\n 179 32 512 mmcblk1\n", 0, "512\n", 1},
      {"no card", "major minor  #blocks  name\n 179 0 7634944 mmcblk0\n", -1, "", -1},
      {"empty", "", -1, "", 0},
      {"no table", nullptr, -1, "", -1},
  };
  for (const auto& c : cases) {
    if (c.table) {
      root.MakeNode("/proc/partitions", c.table);
    } else {
      // The rows before this one leave their table in the root, so it has to be removed to get the
      // case without a table.
      std::remove(root.At("/proc/partitions").c_str());
    }
    // Starting from an empty string lets the comparison below prove that a failed call puts no
    // text in the buffer.
    char out[512] = {};
    log.Clear();
    std::string printed = StdoutOf([&] { EXPECT_EQ(ft_cit_sd_get_status(out), c.status) << c.what; });
    EXPECT_STREQ(out, c.size) << c.what;
    EXPECT_EQ(ft_cit_mmc_detect(), c.detect) << c.what;
    if (!c.table) {
      EXPECT_EQ(printed, "open file partitions error!\n");
    }
    if (c.status == 0) {
      // The printed capacity lacks the newline that the buffer has, so the last character is cut
      // from the expected size: "512\n" has length 4 and its first 3 characters are compared.
      EXPECT_EQ(printed, std::string("Card exist!\ncapacity: ") + std::string(c.size, strlen(c.size) - 1));
      // The card message is the second log text here, but the first one when there is no card.
      // Using at() makes a missing line throw and fail the test instead of reading past the end.
      EXPECT_EQ(log.Texts().at(1), "###############Card exist!\n");
    }
    // A missing table has status -1 too but prints its own message, checked above, so it is kept
    // out of this branch.
    if (c.table && c.status == -1) {
      EXPECT_EQ(printed, "NO Card!\n");
      EXPECT_EQ(log.Texts().at(0), "###############NO Card!\n");
    }
  }
}

TEST_F(Steps, CardWriteTest) {
  std::string out = StdoutOf([] { EXPECT_EQ(ft_cit_mmc_test(), -1); });
  EXPECT_EQ(out, "open or create /external1/test.txt failed,error:-1\n");
  EXPECT_EQ(trace.Commands(), std::vector<std::string>{"mount -t vfat /dev/block/vold/179:33 /mnt/external1"});
  root.MakeNode("/external1/test.txt", "an older and longer text");
  out = StdoutOf([] { EXPECT_EQ(ft_cit_mmc_test(), 0); });
  EXPECT_EQ(root.Read("/external1/test.txt"), "/external1/test.txt text");  // written at the start
  EXPECT_NE(out.find("write string :/external1/test.txt\n"), std::string::npos);
  EXPECT_NE(out.find("ft_cit_mmc_test successfully!\n"), std::string::npos);
  // Descriptor 0 is a descriptor like any other.
  out = StdoutOf([] {
    StandardInputClosed closed;
    EXPECT_EQ(ft_cit_mmc_test(), 0);
    EXPECT_FALSE(StandardInputClosed::ZeroOpen());
  });
  EXPECT_NE(out.find("write /external1/test.txt successfully,:0\n"), std::string::npos) << out;
  // A card that takes the text but cannot keep it fails the test.
  trace.FailFsync(EIO);
  int got = 99;
  out = StdoutOf([&] { got = ft_cit_mmc_test(); });
  EXPECT_EQ(got, -1);
  EXPECT_EQ(out, "write string :/external1/test.txt\nlen!=strlen(buf)...\n");
  trace.FailFsync(0);
  if (access("/dev/full", W_OK) == 0) {
    std::remove(root.At("/external1/test.txt").c_str());
    root.Symlink("/external1/test.txt", "/dev/full");
    out = StdoutOf([] { EXPECT_EQ(ft_cit_mmc_test(), -1); });
    EXPECT_NE(out.find("len!=strlen(buf)...\n"), std::string::npos);
  }
}

TEST(MemoryTest, FillsAndTimesOrFailsTheAllocation) {
  for (int size : {0, 1, 1 << 20}) {
    // The preset -2 is no result of a successful run, so the check below cannot pass on a value
    // that was not assigned.
    int ret = -2;
    std::string out = StdoutOf([&] { ret = ft_cit_mem_test(size); });
    EXPECT_GE(ret, 0) << size;
    EXPECT_EQ(out.rfind("thread " + std::to_string(size) + ": time -- ", 0), 0u) << out;
    EXPECT_NE(out.find(" us\nMemory is Good!\n"), std::string::npos) << out;
  }
  // The smallest int is written as a subtraction because 2147483648 does not fit an int literal. A
  // negative size has to end in the failed allocation, with no timing line printed.
  for (int size : {-1, -2147483647 - 1}) {
    std::string out = StdoutOf([&] { EXPECT_EQ(memory_test(size), -1); });
    EXPECT_EQ(out, "Malloc Failed!\n");
  }
}

TEST_F(Steps, ClockRequests) {
  // The node is missing too, yet no open error is printed: a null record is refused before the
  // device is opened.
  std::string out = StdoutOf([] { EXPECT_EQ(ft_cit_rtc_get(nullptr), -1); });
  EXPECT_EQ(out, "");
  rtc_time t{};
  out = StdoutOf([&] { EXPECT_EQ(ft_cit_rtc_get(&t), -1); });
  // Error number 2 is ENOENT, for the node that does not exist. The check after it shows that no
  // ioctl was tried without a device.
  EXPECT_EQ(out, "Open file error.\nfile name:/dev/rtc0\nerror no.:2\n");
  EXPECT_TRUE(trace.Events().empty());

  root.MakeNode("/dev/rtc0");
  rtc_time set{};
  // The handler plays the clock: a read request fills the caller's record, a set request keeps a
  // copy for the checks below. Months count from 0 and years from 1900, so 21, 11, 126 is 21
  // December 2026.
  trace.OnIoctl([&](int, unsigned long request, void* arg) {
    auto* r = static_cast<rtc_time*>(arg);
    if (request == RTC_RD_TIME) *r = rtc_time{5, 4, 15, 21, 11, 126, 1, 354, 0};
    if (request == RTC_SET_TIME) set = *r;
    return 0;
  });
  const int before = OpenDescriptors();
  out = StdoutOf([&] { EXPECT_EQ(ft_cit_rtc_get(&t), 0); });
  EXPECT_EQ(out, "\n\nGet RTC date/time is 21-12-2026, 15:04:05.\n");
  EXPECT_EQ(t.tm_yday, 354);
  // The rest of the record is what the clock gave, so the set request sends a full date with just
  // the hour changed.
  t.tm_hour = 9;
  out = StdoutOf([&] { EXPECT_EQ(ft_cit_rtc_set(&t), 0); });
  EXPECT_EQ(out, "\n\nSet RTC date/time is 21-12-2026, 09:04:05.\n");
  EXPECT_EQ(set.tm_hour, 9);
  EXPECT_EQ(set.tm_year, 126);
  EXPECT_EQ(OpenDescriptors(), before);
  // The codes are RTC_RD_TIME and RTC_SET_TIME. The 0x24 in both is the size of rtc_time, nine
  // ints of 4 bytes or 36, so a record of another size would change them.
  std::vector<std::string> want = {"ioctl: 0x80247009", "ioctl: 0x4024700a"};
  EXPECT_EQ(trace.Events(), want);

  // A failed request still prints the record as it stands.
  trace.OnIoctl([](int, unsigned long, void*) { return -1; });
  // A zero record prints as 0-1-1900: the day is shown as stored, the month has 1 added and the
  // year 1900.
  rtc_time blank{};
  out = StdoutOf([&] { EXPECT_EQ(ft_cit_rtc_get(&blank), -1); });
  EXPECT_EQ(out, "Read time error\n\n\nGet RTC date/time is 0-1-1900, 00:00:00.\n");
  out = StdoutOf([&] { EXPECT_EQ(ft_cit_rtc_set(&blank), -1); });
  EXPECT_EQ(out, "Set time error\n\n\nSet RTC date/time is 0-1-1900, 00:00:00.\n");
  // A direct request without a record does nothing.
  int fd = rtc_open("/dev/rtc0");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(rtc_get_time(fd, nullptr), -1);
  EXPECT_EQ(rtc_set_time(fd, nullptr), -1);
  EXPECT_EQ(rtc_close(fd), 0);
  EXPECT_EQ(rtc_open("/dev/rtc1"), -1);
}

// The time zone of the process while it lives, the old one put back after.
class ZonePinned {
 public:
  // had_ is declared before old_ and so is set first, which lets old_ rely on it. Building a
  // string from a null getenv result would be undefined, and had_ also tells an unset TZ from an
  // empty one.
  ZonePinned() : had_(getenv("TZ") != nullptr), old_(had_ ? getenv("TZ") : "") {}
  // An unset TZ must be unset again, not set to empty: unset means the system's own zone, while
  // empty means UTC. tzset makes the C library take up the change.
  ~ZonePinned() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  void Set(const char* zone) const {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  bool had_;
  std::string old_;
};

TEST(FillRtc, DaysCountFromTheLastDayOf1999LocalTime) {
  // POSIX zone rules count hours west of Greenwich, so -10 is ten hours ahead of UTC. Summer time
  // runs from the first Sunday of October to the first Sunday of April.
  static const char kSydney[] = "AEST-10AEDT,M10.1.0,M4.1.0/3";
  ZonePinned zone;
  struct Case {
    const char* zone;
    int days, seconds;
    rtc_time want;
  };
  // Day 0 is 31 December 1999, so day 366 is 31 December 2000, a leap year, and 86399 seconds
  // reach 23:59:59. Negative seconds go back into the day before. Days are 86400 seconds each, not
  // calendar days: in the last row the clock has left summer time, so 183 days after midnight end
  // at 23:00 on 30 June instead of midnight on 1 July.
  const Case cases[] = {
      {"UTC0", 1, 0, {0, 0, 0, 1, 0, 100, 6, 0, 0}},
      {"UTC0", 0, 3600, {0, 0, 1, 31, 11, 99, 5, 364, 0}},
      {"UTC0", 366, 86399, {59, 59, 23, 31, 11, 100, 0, 365, 0}},
      {"CET-1", 1, 0, {0, 0, 0, 1, 0, 100, 6, 0, 0}},
      {"CET-1", 1, -1, {59, 59, 23, 31, 11, 99, 5, 364, 0}},
      // A zone whose summer is the turn of the year (pinned rules, no
      // zone files needed): the base is midnight in summer time too.
      {kSydney, 1, 0, {0, 0, 0, 1, 0, 100, 6, 0, 1}},
      {kSydney, 0, 3600, {0, 0, 1, 31, 11, 99, 5, 364, 1}},
      {kSydney, 183, 0, {0, 0, 23, 30, 5, 100, 5, 181, 0}},
  };
  for (const auto& c : cases) {
    zone.Set(c.zone);
    rtc_time out{};
    EXPECT_EQ(ft_cit_fill_rtc(&out, c.days, c.seconds), 0);
    // rtc_time has no comparison operator. Copying the fields to arrays lets a failure name the
    // field by its index, from 0 for the seconds to 8 for the summer time flag.
    const int got[9] = {out.tm_sec, out.tm_min, out.tm_hour, out.tm_mday, out.tm_mon, out.tm_year,
                        out.tm_wday, out.tm_yday, out.tm_isdst};
    const int want[9] = {c.want.tm_sec, c.want.tm_min, c.want.tm_hour, c.want.tm_mday, c.want.tm_mon,
                         c.want.tm_year, c.want.tm_wday, c.want.tm_yday, c.want.tm_isdst};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(got[i], want[i]) << c.zone << " " << c.days << " field " << i;
  }
  zone.Set("UTC0");
  std::string out = StdoutOf([] { ft_cit_fill_rtc(nullptr, 1, 0); });
  EXPECT_EQ(out, "");
  rtc_time r{};
  out = StdoutOf([&] { ft_cit_fill_rtc(&r, 0, 0); });
  // 946598400 is midnight on 31 December 1999 in UTC, which is why the zone is pinned again before
  // this check.
  EXPECT_EQ(out, "org_timems:946598400\n");
  EXPECT_EQ(ft_cit_fill_rtc(nullptr, 0, 0), -1);
}

// The phone's time is 32-bit: a date past January 2038 cannot be held and
// gives -1 with the record untouched (never a wrapped date); a 64-bit
// time gives it. No day count overflows on either.
TEST(FillRtc, DatesBeyondThePlatformsTimeAreRefused) {
  ZonePinned zone;
  zone.Set("UTC0");
  const bool narrow = sizeof(time_t) == 4;
  rtc_time out{};
  // The 77 is a marker: where the date is refused, the same value afterwards shows that the record
  // was not written.
  out.tm_year = 77;
  // 30000 days are 2592000000 seconds. Added to the base they give 3538598400, above the 32-bit
  // limit of 2147483647.
  StdoutOf([&] { EXPECT_EQ(ft_cit_fill_rtc(&out, 30000, 0), narrow ? -1 : 0); });
  if (narrow) {
    EXPECT_EQ(out.tm_year, 77);
  } else {
    EXPECT_EQ(out.tm_year, 182);  // 18 February 2082
    EXPECT_EQ(out.tm_mon, 1);
    EXPECT_EQ(out.tm_mday, 18);
  }
  StdoutOf([&] {
    // The largest day count times 86400 needs far more than 32 bits, so the product must be formed
    // in a wider type even where time_t has 64 bits.
    EXPECT_EQ(ft_cit_fill_rtc(&out, 2147483647, 2147483647), narrow ? -1 : 0);
    EXPECT_EQ(ft_cit_fill_rtc(&out, -2147483647 - 1, -2147483647 - 1), narrow ? -1 : 0);
  });
}

TEST_F(Steps, PowerOffAndRestartGoThroughTheRebootCall) {
  // Two different results are set, -1 and then 0, to show that each step hands back what the
  // reboot call returned.
  trace.SetRebootResult(-1);
  EXPECT_EQ(ft_cit_poweroff(), -1);
  trace.SetRebootResult(0);
  EXPECT_EQ(ft_cit_restart(), 0);
  // Unwritten data reaches the disks before the power goes.
  std::vector<std::string> want = {"sync", "reboot: 0x4321fedc", "sync", "reboot: 0x1234567"};
  EXPECT_EQ(trace.Events(), want);
}

TEST_F(Steps, RecoveryWritesTheWipeCommandAndRestarts) {
  root.MakeNode("/cache/recovery/command", "--update_package=/cache/older/and/much/longer/text\n");
  trace.SetShellStatus("reboot recovery", 7);
  EXPECT_EQ(ft_cit_recover(), 7);
  // The command written is on the disk before the restart: its own file's
  // flush, then everything else's.
  std::vector<std::string> want = {"shell: rm /cache/recovery/command", "shell: mkdir /cache/recovery", "fsync",
                                   "sync", "shell: reboot recovery"};
  EXPECT_EQ(trace.Events(), want);
  EXPECT_EQ(root.Read("/cache/recovery/command"), "--format_all\n");

  // The shell's rm did not take an older file open to all: it is the
  // owner's alone all the same.
  ASSERT_EQ(chmod(root.At("/cache/recovery/command").c_str(), 0777), 0);
  EXPECT_EQ(ft_cit_recover(), 7);
  struct stat old{};
  ASSERT_EQ(stat(root.At("/cache/recovery/command").c_str(), &old), 0);
  EXPECT_EQ(old.st_mode & 0777, 0600u);

  // A link in place of the command file is not followed: nothing is
  // written through it and there is no restart.
  std::remove(root.At("/cache/recovery/command").c_str());
  root.MakeNode("/data/elsewhere", "keep");
  root.Symlink("/cache/recovery/command", root.At("/data/elsewhere"));
  trace.Clear();
  EXPECT_EQ(ft_cit_recover(), -1);
  EXPECT_EQ(root.Read("/data/elsewhere"), "keep");
  EXPECT_EQ(trace.Commands().size(), 2u);

  std::remove(root.At("/cache/recovery/command").c_str());
  trace.Clear();
  mode_t mask = umask(0);
  EXPECT_EQ(ft_cit_recover(), 7);
  umask(mask);
  struct stat st{};
  ASSERT_EQ(stat(root.At("/cache/recovery/command").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // No folder for the command file: no restart.
  std::remove(root.At("/cache/recovery/command").c_str());
  std::remove(root.At("/cache/recovery").c_str());
  trace.Clear();
  EXPECT_EQ(ft_cit_recover(), -1);
  EXPECT_EQ(trace.Commands().size(), 2u);
}

// A command that did not reach the storage is no command: when the command
// file's flush fails there is no restart.
TEST_F(Steps, RecoveryWhoseCommandIsNotStoredGivesNoRestart) {
  root.MakeDir("/cache/recovery");
  trace.FailFsync(EIO);
  int got = 99;
  EXPECT_EQ(StdoutOf([&] { got = ft_cit_recover(); }), "ft write: --format_all\n\n");
  EXPECT_EQ(got, -1);
  std::vector<std::string> want = {"shell: rm /cache/recovery/command", "shell: mkdir /cache/recovery", "fsync"};
  EXPECT_EQ(trace.Events(), want);
}

// A link put in the command file's place once the step has opened it is
// not written through: the command goes into the file the step opened.
TEST_F(Steps, RecoveryWritesThroughTheFileItOpened) {
  root.MakeNode("/cache/recovery/command");
  root.MakeNode("/data/elsewhere", "keep");
  bool planted = false;
  g_afterModeSet = [&] {
    std::remove(root.At("/cache/recovery/command").c_str());
    root.Symlink("/cache/recovery/command", root.At("/data/elsewhere"));
    planted = true;
  };
  trace.SetShellStatus("reboot recovery", 7);
  std::string out = StdoutOf([&] { EXPECT_EQ(ft_cit_recover(), 7); });
  EXPECT_TRUE(planted);
  EXPECT_EQ(root.Read("/data/elsewhere"), "keep");
  EXPECT_EQ(out, "ft write: --format_all\n\n");
  std::vector<std::string> want = {"shell: rm /cache/recovery/command", "shell: mkdir /cache/recovery", "fsync",
                                   "sync", "shell: reboot recovery"};
  EXPECT_EQ(trace.Events(), want);
}
