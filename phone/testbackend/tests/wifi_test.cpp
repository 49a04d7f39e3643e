#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Capture.h"
#include "SeamTrace.h"
#include "TestRoot.h"
#include "Wifi.h"

using Commands = std::vector<std::string>;

namespace {

// Module load shared by transmit start and receive set. The old modules go out first, and cfg80211
// goes in before the driver that uses it. The scan has its own list because it loads with
// testmode=0 and sleeps 2 seconds.
const Commands kTestModeLoad = {
    "rmmod wlan.ko",        "rmmod cfg80211.ko", "insmod /system/lib/modules/ath6kl/cfg80211.ko",
    "insmod /system/lib/modules/ath6kl/ath6kl_sdio.ko testmode=1", "sleep 1", "ifconfig wlan0 up"};

// The first list is taken by value, so appending to it leaves a shared constant such as
// kTestModeLoad unchanged.
Commands Join(Commands a, const Commands& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Puts the globals at the values the tests count on. An empty kind explains the double space after
// "--tx" in the start command expected below, and a push number of 0 makes a first chunk numbered
// 0 a duplicate.
void ResetSettings() {
  s_wifi_mode = s_wifi_channel = s_wifi_power_level = tx_set_status = 0;
  s_wifi_rate = 0;
  s_wifi_push_seq = 0;
  s_wifi_tx_kind[0] = 0;
  s_wifi_pull_offset = 0;
}

// A new fixture object is built for each test, so files and traced commands do not carry over. The
// globals would, hence the reset on both sides.
struct Wifi : testing::Test {
  void SetUp() override { ResetSettings(); }
  void TearDown() override { ResetSettings(); }
  testkit::TestRoot root;
  testkit::SeamTrace trace;
};

}  // namespace

TEST_F(Wifi, TableHoldsTheFirstBackEndInSlotOrder) {
  // Position matters as well as presence: slot 0 is init, slot 4 is tx_set and slot 12 is
  // push_file. Swapping two entries of the same signature would still compile, and this comparison
  // would catch it.
  const void* want[13] = {
      (void*)&atheros_wifi_init,       (void*)&atheros_wifi_open,       (void*)&atheros_wifi_close,
      (void*)&atheros_wifi_scan_ssid,  (void*)&atheros_wifi_tx_set,     (void*)&atheros_wifi_tx_start,
      (void*)&atheros_wifi_tx_stop,    (void*)&atheros_wifi_rx_set,     (void*)&atheros_wifi_rx_report,
      (void*)&atheros_wifi_get_version, (void*)&atheros_wifi_set_mac_address, (void*)&atheros_wifi_pull_file,
      (void*)&atheros_wifi_push_file};
  for (int i = 0; i < 13; ++i) EXPECT_EQ((const void*)wifi_driver_handler[i], want[i]) << i;
}

// Operation -> exact commands and the entry line.
TEST_F(Wifi, OperationsRunTheirCommandsInOrder) {
  char out[1024];
  // The name is the one the back end prints, even when the call goes through the dispatcher. With
  // cleared settings, tx_start sends frequency 0 and rate 0, and "--tgtpwr" carries no value. For
  // rx_set(9, -5) only the second argument reaches the command, as "--rxfreq -5".
  struct Case {
    const char* name;
    std::function<int()> call;
    Commands commands;
    int result;
  } cases[] = {
      {"atheros_wifi_init", [] { return wifi_init(); }, {"setprop persist.secret.root 1"}, 0},
      {"atheros_wifi_open", [] { return wifi_open(); }, {"rmmod wlan.ko", "rmmod cfg80211.ko"}, 0},
      {"atheros_wifi_close", [] { return wifi_close(); },
       {"ifconfig wlan0 down", "rmmod wlan.ko", "rmmod cfg80211.ko", "echo 0 > /sys/devices/platform/msm_sdcc.2/polling",
        "setprop persist.secret.root 0"}, 0},
      {"atheros_wifi_tx_stop", [] { return wifi_tx_stop(); }, {"athtestcmd --tx off -i wlan0"}, 0},
      {"atheros_wifi_set_mac_address", [] { return wifi_set_mac_address("00:11"); }, {}, 0},
      {"atheros_wifi_tx_start", [] { return wifi_tx_start(); },
       Join(kTestModeLoad, {"athtestcmd --tx  --txfreq 0 --txrate 0 --tgtpwr --txantenna 0"}), 0},
      {"atheros_wifi_rx_set", [] { return wifi_rx_set(9, -5); },
       Join(kTestModeLoad, {"athtestcmd --rx promis --rxfreq -5 --rxantenna 0 -i wlan0"}), 0},
      // No result files: -1 from the back-end, 0 from the dispatcher, no
      // removal; "/system" goes back to read-only all the same.
      {"atheros_wifi_scan_ssid", [&] { return atheros_wifi_scan_ssid(out); },
       {"rmmod wlan.ko", "rmmod cfg80211.ko", "insmod /system/lib/modules/ath6kl/cfg80211.ko",
        "insmod /system/lib/modules/ath6kl/ath6kl_sdio.ko testmode=0", "sleep 2", "ifconfig wlan0 up",
        "mount -o rw,remount /system",
        "/system/bin/iwlist wlan0 scan > /system/lib/modules/ath6kl/ath_ssid_temp.txt",
        "mount -o ro,remount /system"}, -1},
      {"atheros_wifi_rx_report", [&] { return wifi_rx_report(out); },
       {"mount -o rw,remount /system",
        "athtestcmd --rx report -i wlan0 >/system/lib/modules/ath6kl/ath_rx_report.txt",
        "mount -o ro,remount /system"}, 0},
      {"atheros_wifi_rx_report", [&] { return atheros_wifi_rx_report(out); },
       {"mount -o rw,remount /system",
        "athtestcmd --rx report -i wlan0 >/system/lib/modules/ath6kl/ath_rx_report.txt",
        "mount -o ro,remount /system"}, -1},
      {"atheros_wifi_get_version", [&] { return atheros_wifi_get_version(out); },
       {"/system/bin/wmiconfig -i wlan0 --version > /system/lib/modules/ath6kl/ath_ver_temp.txt"}, -1},
  };
  for (auto& c : cases) {
    // Clearing here lets the whole list be compared, so an extra command fails as surely as a
    // missing one.
    trace.Clear();
    // No case expects 99, so a result that was never assigned shows up.
    int result = 99;
    std::string printed = StdoutOf([&] { result = c.call(); });
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(trace.Commands(), c.commands) << c.name;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. Text printed after the entry line is allowed.
    EXPECT_EQ(printed.rfind(std::string("DIAG ATHEROS WIFI: ") + c.name + "\n", 0), 0u) << printed;
  }
}

TEST_F(Wifi, ResultLinesHoldingThePatternReachTheCaller) {
  // Each file mixes lines to keep with lines to drop. In the scan, a bare "ESSID:" is dropped
  // while ESSID:"two" is kept with its indentation. In the receive report the heading goes and the
  // last line stays without a newline. Only the closing commands are listed, because the cases
  // above cover the opening ones.
  struct Case {
    std::function<int(char*)> call;
    const char* file;
    std::string content;
    std::string want;
    Commands tail;
  } cases[] = {
      {wifi_scan_ssid, "/system/lib/modules/ath6kl/ath_ssid_temp.txt",
       "Cell 01\n    ESSID:\"line\"\n    ESSID:\n  ESSID:\"two\"\n",
       "    ESSID:\"line\"\n  ESSID:\"two\"\n",
       {"rm /system/lib/modules/ath6kl/ath_ssid_temp.txt", "mount -o ro,remount /system"}},
      {wifi_rx_report, "/system/lib/modules/ath6kl/ath_rx_report.txt", "rx report\ntotal pkt 120\ngood pkt 118",
       "total pkt 120\ngood pkt 118", {"rm /system/lib/modules/ath6kl/ath_rx_report.txt", "mount -o ro,remount /system"}},
      {wifi_get_version, "/system/lib/modules/ath6kl/ath_ver_temp.txt", "Host Rev 3.1\nTarget Rev 4.0\n",
       "Host Rev 3.1\nTarget Rev 4.0\n", {"rm /system/lib/modules/ath6kl/ath_ver_temp.txt"}},
      // A line of 200 characters is tested in pieces of 127: only the piece
      // holding the pattern comes through.
      {wifi_get_version, "/system/lib/modules/ath6kl/ath_ver_temp.txt",
       std::string(127, 'x') + "Rev" + std::string(70, 'y') + "\n", "Rev" + std::string(70, 'y') + "\n",
       {"rm /system/lib/modules/ath6kl/ath_ver_temp.txt"}},
      // Nothing matches: the caller's buffer is not touched.
      {wifi_scan_ssid, "/system/lib/modules/ath6kl/ath_ssid_temp.txt", "no networks\n", "untouched",
       {"rm /system/lib/modules/ath6kl/ath_ssid_temp.txt", "mount -o ro,remount /system"}},
  };
  for (auto& c : cases) {
    // The file must exist before the call: the redirected command is only recorded, so this
    // content takes the place of its output.
    root.MakeNode(c.file, c.content);
    trace.Clear();
    char out[1024];
    // The known text shows whether the buffer was written at all, even by a lone terminator, when
    // nothing matches.
    strcpy(out, "untouched");
    EXPECT_EQ(StdoutOf([&] { EXPECT_EQ(c.call(out), 0); }).find("open file error"), std::string::npos);
    EXPECT_EQ(std::string(out), c.want);
    Commands got = trace.Commands();
    // Stops the test if too few commands ran, since the iterator below would otherwise point
    // before the start of the list.
    ASSERT_GE(got.size(), c.tail.size());
    EXPECT_EQ(Commands(got.end() - c.tail.size(), got.end()), c.tail);
  }
}

// The output carries no size: matches stop at the agreed capacity.
TEST_F(Wifi, ResultStopsAtTheOutputCapacity) {
  std::string many;
  // Ten lines of 25 characters and ninety of 26 make 2590, far more than the 1024 bytes allowed
  // for the result.
  for (int i = 0; i < 100; ++i) many += "ESSID:\"network-number-" + std::to_string(i) + "\"\n";
  root.MakeNode("/system/lib/modules/ath6kl/ath_ssid_temp.txt", many);
  // The buffer is twice the agreed capacity and filled with a marker, so a write past the limit
  // lands in owned memory and can be seen.
  std::vector<char> out(2048, '#');
  StdoutOf([&] { EXPECT_EQ(atheros_wifi_scan_ssid(out.data()), 0); });
  size_t len = strlen(out.data());
  EXPECT_LT(len, 1024u);
  // The lower bound catches a copy that gives up early. Whole lines alone reach 1004 characters:
  // ten of 25, then 29 of 26.
  EXPECT_GT(len, 900u);
  // Index 1024 is the first byte beyond the capacity.
  EXPECT_EQ(out[1024], '#');
}

TEST_F(Wifi, TxSetChoosesRateCodeChannelAndKind) {
  // Protocols 1 and 2 store mode 3, protocol 3 stores 11 and protocol 4 stores 19. For protocol 1
  // the channel is an index: 1 gives 36, 20 gives 149 and 32 gives 216, while 33 and -3 fall back
  // to 36. For protocol 2, channel 14 is kept, but 15 and -1 become 1. A sine value of 0 selects
  // "tx99"; 1 and 5 select "sine".
  struct Case {
    int protocol, channel, sine;
    int mode, storedChannel;
    const char* kind;
  } cases[] = {
      {1, 33, 0, 3, 36, "tx99"}, {3, 6, 1, 11, 6, "sine"},  {4, 0, 0, 19, 1, "tx99"}, {1, 1, 0, 3, 36, "tx99"},
      {1, 32, 5, 3, 216, "sine"}, {1, 20, 0, 3, 149, "tx99"}, {2, 14, 0, 3, 14, "tx99"}, {2, 15, 0, 3, 1, "tx99"},
      {2, -1, 0, 3, 1, "tx99"},  {1, -3, 0, 3, 36, "tx99"},
  };
  for (const auto& c : cases) {
    // Non-zero values go in first, so the zeros expected below prove that tx_set clears power and
    // rate. The arguments 7 and 9 are not stored either.
    s_wifi_power_level = 7;
    s_wifi_rate = 2.5f;
    std::string printed = StdoutOf([&] { EXPECT_EQ(atheros_wifi_tx_set(c.protocol, c.channel, 7, 9, c.sine), 0); });
    EXPECT_EQ(s_wifi_mode, c.mode);
    EXPECT_EQ(s_wifi_channel, c.storedChannel) << c.protocol << "/" << c.channel;
    EXPECT_EQ(s_wifi_power_level, 0);
    EXPECT_EQ(s_wifi_rate, 0.0f);
    EXPECT_NE(printed.find(std::string("Atheros WIFI: sine_wave=") + c.kind + ", mode=" + std::to_string(c.mode) +
                           ", channel=" + std::to_string(c.storedChannel) + ", rate=0.000000, power level=0\n"),
              std::string::npos)
        << printed;
    trace.Clear();
    StdoutOf([] { wifi_tx_start(); });
    // The stored channel is sent as the frequency and the stored mode as the rate. The case {1,
    // 33, 0} therefore ends in "--tx tx99 --txfreq 36 --txrate 3".
    EXPECT_EQ(trace.Commands().back(), std::string("athtestcmd --tx ") + c.kind + " --txfreq " +
                                           std::to_string(c.storedChannel) + " --txrate " + std::to_string(c.mode) +
                                           " --tgtpwr --txantenna 0");
  }
  EXPECT_TRUE(trace.Commands().size() > 1);
}

TEST_F(Wifi, InvalidProtocolKeepsTheSettings) {
  // Protocol 3 with channel 6 stores mode 11 and channel 6, the values that must survive the
  // refused calls.
  StdoutOf([] { atheros_wifi_tx_set(3, 6, 0, 0, 1); });
  for (int protocol : {0, 5, -1}) {
    std::string printed = StdoutOf([&] { EXPECT_EQ(atheros_wifi_tx_set(protocol, 1, 0, 0, 0), -1); });
    EXPECT_NE(printed.find("IEEE802.11 protocol is invalid\n"), std::string::npos);
    // The same refusal reads as 0 through the dispatcher, so a caller of wifi_tx_set cannot tell
    // it from success by the result.
    StdoutOf([&] { EXPECT_EQ(wifi_tx_set(protocol, 1, 0, 0, 0), 0); });
    EXPECT_EQ(s_wifi_mode, 11);
    EXPECT_EQ(s_wifi_channel, 6);
  }
  // The receive step reports the transmit channel of the last tx_set.
  EXPECT_NE(StdoutOf([] { wifi_rx_set(0, 44); }).find("Atheros WIFI: channel=6\n"), std::string::npos);
  EXPECT_TRUE(trace.Commands().size() > 0);
}

TEST_F(Wifi, PushAppendsNewChunksOnlyAndKeepsABackup) {
  // Creating the file needs its directory. The next test leaves it out to make the open fail.
  root.MakeDir("/persist");
  // A chunk is a duplicate when its number equals the last one kept, and a smaller number is not
  // refused for being smaller. The kept number wraps at 256: 257 differs from 3 and is appended,
  // but is kept as 1, so the following chunk 1 is a duplicate. Result 0 means either a duplicate
  // or an empty chunk.
  struct Step {
    int sequence;
    const char* data;
    char command;
    int result;
    const char* file;
  } steps[] = {
      {0, "zero", 0, 0, ""},  // the kept number starts at 0: a duplicate
      {1, "one", 0, 3, "one"},     {2, "two", 0, 3, "onetwo"},     {2, "TWO", 0, 0, "onetwo"},
      {3, "3", 0, 1, "onetwo3"},   {257, "x", 0, 1, "onetwo3x"},   {1, "dup", 0, 0, "onetwo3x"},
      {9, "", 0, 0, "onetwo3x"},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(wifi_push_file(nullptr, nullptr, s.data, s.sequence, static_cast<int>(strlen(s.data)), s.command),
              s.result)
        << s.sequence;
    // The first step expects an empty read because its duplicate chunk wrote nothing.
    EXPECT_EQ(root.Read("/persist/bdata.bin"), s.file) << s.sequence;
  }
  // The old number 9 shows that the empty chunk was counted although it added no bytes. Going from
  // 9 down to 4 is accepted, as the numbers only have to differ.
  std::string printed = StdoutOf([] { EXPECT_EQ(wifi_push_file(nullptr, nullptr, "ab", 4, 2, 0), 2); });
  EXPECT_EQ(printed, "DIAG ATHEROS WIFI: atheros_wifi_push_file\nbefore old data num(9), data num(4) \n"
                     "after old data num(4), data num(4)\ndata length=2, ret=2:\n");
  trace.Clear();
  // Command 1 makes the backup and command 2 restores it. Both accept null data, and the sequence
  // number 0 passed here is not stored.
  EXPECT_EQ(StdoutOf([] { EXPECT_EQ(wifi_push_file(nullptr, nullptr, nullptr, 0, 0, 1), 0); }),
            "DIAG ATHEROS WIFI: atheros_wifi_push_file\nbackup file succss\n");
  EXPECT_EQ(StdoutOf([] { EXPECT_EQ(wifi_push_file(nullptr, nullptr, nullptr, 0, 0, 2), 0); }),
            "DIAG ATHEROS WIFI: atheros_wifi_push_file\nrestore file succss\n");
  // The backup sets the mode and then moves the file instead of copying it, so bdata.bin is gone
  // until the restore moves it back.
  EXPECT_EQ(trace.Commands(), (Commands{"chmod 644 /persist/bdata.bin", "mv /persist/bdata.bin  /persist/bdata.old.bin",
                                        "mv /persist/bdata.old.bin  /persist/bdata.bin"}));
  // A negative length is refused before it is counted or written.
  EXPECT_EQ(wifi_push_file(nullptr, nullptr, "abc", 5, -1, 0), -1);
  // Still the number of the "ab" chunk: backup, restore and the refused chunk 5 left it alone.
  EXPECT_EQ(s_wifi_push_seq, 4);
}

TEST_F(Wifi, PushThatCannotOpenKeepsTheNumber) {
  // Without /persist the open fails, yet number 5 is already kept.
  std::string printed = StdoutOf([] { EXPECT_EQ(wifi_push_file(nullptr, nullptr, "abc", 5, 3, 0), -1); });
  EXPECT_NE(printed.find("open file error: No such file or directory\n"), std::string::npos);
  // Sending the same chunk again is therefore answered as a duplicate with result 0, and no second
  // open is tried.
  EXPECT_EQ(StdoutOf([] { EXPECT_EQ(wifi_push_file(nullptr, nullptr, "abc", 5, 3, 0), 0); })
                .find("duplicate data \n") != std::string::npos,
            true);
  EXPECT_FALSE(root.Exists("/persist/bdata.bin"));
}

// Only what reached the file counts: a file that refuses the data (the
// full device in its place) or cannot keep it (its flush fails) gives 0.
TEST_F(Wifi, PushCountsOnlyWhatReachedTheFile) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  struct Case {
    const char* what;
    std::function<void()> place;
  } cases[] = {
      {"full device", [&] { root.Symlink("/persist/bdata.bin", "/dev/full"); }},
      {"failing flush", [&] {
         root.MakeNode("/persist/bdata.bin");
         trace.FailFsync(EIO);
       }},
  };
  for (const auto& c : cases) {
    ResetSettings();
    c.place();
    int got = 99;
    std::string printed = StdoutOf([&] { got = wifi_push_file(nullptr, nullptr, "abc", 1, 3, 0); });
    EXPECT_EQ(got, 0) << c.what;
    EXPECT_EQ(printed, "DIAG ATHEROS WIFI: atheros_wifi_push_file\nbefore old data num(0), data num(1) \n"
                       "after old data num(1), data num(1)\ndata length=3, ret=0:\n")
        << c.what;
    std::remove(root.At("/persist/bdata.bin").c_str());
    trace.FailFsync(0);
  }
}

TEST_F(Wifi, PullWalksTheFileAndStartsAgainAtItsEnd) {
  std::string file1000(1000, '\0'), file800(800, 'b');
  // The repeating alphabet makes chunks from different offsets differ: offset 0 starts with 'a',
  // 400 with 'k' and 800 with 'u'.
  for (size_t i = 0; i < file1000.size(); ++i) file1000[i] = static_cast<char>('a' + i % 26);
  root.MakeNode("/persist/bdata.bin", file1000);
  root.MakeNode("/data/ftcamera.jpg", file800);
  // The end flag is raised by a read shorter than the request, which also returns the offset to 0.
  // The 1000-byte file ends with a chunk of 200. The 800-byte file divides evenly by 400, so it
  // takes a third, empty read to report the end. In the last two steps, file 1 continues at 400
  // because file 2 moved the shared offset there.
  struct Step {
    int selector, count, end;
    size_t from;
  } steps[] = {
      {1, 400, 0, 0}, {1, 400, 0, 400}, {1, 200, 1, 800}, {1, 400, 0, 0}, {1, 400, 0, 400}, {1, 200, 1, 800},
      {2, 400, 0, 0}, {2, 400, 0, 400}, {2, 0, 1, 800},
      // One offset serves both files.
      {2, 400, 0, 0}, {1, 400, 0, 400},
  };
  for (const auto& s : steps) {
    std::vector<char> buffer(400, '?');
    // The value 7 is neither 0 nor 1, so a flag that was never written is noticed.
    unsigned char end = 7;
    StdoutOf([&] { EXPECT_EQ(wifi_pull_file(nullptr, nullptr, buffer.data(), 400, s.selector, &end), s.count); });
    EXPECT_EQ(end, s.end);
    const std::string& file = s.selector == 1 ? file1000 : file800;
    // Only the returned number of bytes is compared; the rest of the buffer has no agreed content.
    EXPECT_EQ(std::string(buffer.data(), s.count), file.substr(s.from, s.count));
  }
  // Refusals leave the offset and the end flag alone.
  unsigned char end = 7;
  char buffer[8];
  EXPECT_EQ(wifi_pull_file(nullptr, nullptr, buffer, 8, 3, &end), -1);
  EXPECT_EQ(wifi_pull_file(nullptr, nullptr, buffer, -8, 1, &end), -1);
  // The last two successful pulls moved the offset to 800, and neither the unknown selector 3 nor
  // the negative length changed it.
  EXPECT_EQ(s_wifi_pull_offset, 800);
  EXPECT_EQ(end, 7);
  // This newer, empty root takes over path lookup, so both opens fail although the fixture's root
  // still has the files.
  testkit::TestRoot empty;
  EXPECT_EQ(StdoutOf([&] { EXPECT_EQ(wifi_pull_file(nullptr, nullptr, buffer, 8, 2, &end), -1); }),
            "DIAG ATHEROS WIFI: atheros_wifi_pull_file\nopen file(/data/ftcamera.jpg) error:No such file or directory\n");
  // The two error texts differ by one space: this one has a space after "error:", the one for
  // selector 2 does not.
  EXPECT_EQ(StdoutOf([&] { EXPECT_EQ(wifi_pull_file(nullptr, nullptr, buffer, 8, 1, &end), -1); }),
            "DIAG ATHEROS WIFI: atheros_wifi_pull_file\nopen file(/persist/bdata.bin) error: No such file or directory\n");
  EXPECT_EQ(end, 7);
  EXPECT_EQ(s_wifi_pull_offset, 800);
  EXPECT_TRUE(trace.Commands().empty());
}

// Second back-end: reached only by its own names.
TEST_F(Wifi, SecondBackEndCommands) {
  char out[1024] = "";
  // Caller paths are put in single quotes, and a quote inside a path becomes four characters, as
  // in 'it'\''s $(x)'. With "/d" as the other path, 83 characters make a pull command of 99
  // characters, which runs; 84 would make 100 and is refused. Refusals list no commands, so the
  // check comes before even "adb shell". tx_start gives -1 here because no tx_set has come first.
  struct Case {
    const char* name;
    std::function<int()> call;
    Commands commands;
    int result;
  } cases[] = {
      {"broadcomm_wifi_init", [] { return broadcomm_wifi_init(); }, {}, 0},
      {"broadcomm_wifi_open", [] { return broadcomm_wifi_open(); },
       {"echo 1 > /sys/devices/platform/msm_sdcc.2/polling",
        "insmod /system/wifi/dhd.ko \"firmware_path=/system/wifi/sdio-g-cdc-full11n-reclaim-roml-wme-aoe-pktfilter-wapi.bin"
        " nvram_path=/system/wifi/nvram.txt\"",
        "ifconfig eth0 up"}, 0},
      {"broadcomm_wifi_close", [] { return broadcomm_wifi_close(); },
       {"ifconfig eth0 down", "rmmod dhd", "echo 0 > /sys/devices/platform/msm_sdcc.2/polling"}, 0},
      {"broadcomm_wifi_tx_stop", [] { return broadcomm_wifi_tx_stop(); }, {"/system/wifi/wlarm_android pkteng_stop tx"}, 0},
      {"broadcomm_wifi_rx_set", [] { return broadcomm_wifi_rx_set(1, 2); }, {}, 0},
      {"broadcomm_wifi_rx_report", [&] { return broadcomm_wifi_rx_report(out); }, {}, 0},
      {"broadcomm_wifi_set_mac_address", [] { return broadcomm_wifi_set_mac_address("x"); }, {}, 0},
      {"broadcomm_wifi_tx_start", [] { return broadcomm_wifi_tx_start(); }, {}, -1},
      {"broadcomm_wifi_scan_ssid", [&] { return broadcomm_wifi_scan_ssid(out); },
       {"/system/wifi/wlarm_android scan", "sleep 6",
        "/system/wifi/wlarm_android scanresults > /system/wifi/brcm_ssid_temp.txt"}, -1},
      {"broadcomm_wifi_get_version", [&] { return broadcomm_wifi_get_version(out); },
       {"/system/wifi/wlarm_android ver > /system/wifi/brcm_ver_temp.txt"}, -1},
      {"broadcomm_wifi_pull_file", [] { return broadcomm_wifi_pull_file("/data/a.bin", "/sdcard/b", nullptr, 0, 0, nullptr); },
       {"adb shell", "adb pull '/data/a.bin' '/sdcard/b'"}, 0},
      {"broadcomm_wifi_push_file", [] { return broadcomm_wifi_push_file("/sdcard/b", "/persist/x", nullptr, 0, 0, 0); },
       {"adb shell", "set property:persist.secret.root", "adb push '/sdcard/b' '/persist/x'"}, 0},
      // Caller paths stay one word each; a path that cannot fit runs nothing.
      {"broadcomm_wifi_push_file",
       [] { return broadcomm_wifi_push_file("a; reboot", "it's $(x)", nullptr, 0, 0, 0); },
       {"adb shell", "set property:persist.secret.root", "adb push 'a; reboot' 'it'\\''s $(x)'"}, 0},
      {"broadcomm_wifi_pull_file",
       [] { return broadcomm_wifi_pull_file(std::string(83, 'p').c_str(), "/d", nullptr, 0, 0, nullptr); },
       {"adb shell", "adb pull '" + std::string(83, 'p') + "' '/d'"}, 0},
      {"broadcomm_wifi_pull_file",
       [] { return broadcomm_wifi_pull_file(std::string(84, 'p').c_str(), "/d", nullptr, 0, 0, nullptr); }, {}, -1},
      {"broadcomm_wifi_pull_file",
       [] { return broadcomm_wifi_pull_file("/d", std::string(84, 'p').c_str(), nullptr, 0, 0, nullptr); }, {}, -1},
      {"broadcomm_wifi_pull_file",
       [] { return broadcomm_wifi_pull_file(std::string(200, '\'').c_str(), "/d", nullptr, 0, 0, nullptr); }, {}, -1},
      {"broadcomm_wifi_push_file", [] { return broadcomm_wifi_push_file(nullptr, "/d", nullptr, 0, 0, 0); }, {}, -1},
  };
  for (auto& c : cases) {
    trace.Clear();
    int result = 99;
    std::string printed = StdoutOf([&] { result = c.call(); });
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(trace.Commands(), c.commands) << c.name;
    EXPECT_EQ(printed.rfind(std::string("DIAG BROADCOMM WIFI: ") + c.name + "\n", 0), 0u) << printed;
  }
  // These files are made only now because the scan and version cases above need them absent to
  // return -1. Of the four scan lines, just the two with a quoted name after "SSID: " are kept.
  root.MakeNode("/system/wifi/brcm_ssid_temp.txt", "SSID: \"lab\"\nSSID: \nBSSID: 00\n  SSID: \"two\"\n");
  root.MakeNode("/system/wifi/brcm_ver_temp.txt", "wl0: version 5.90\n");
  StdoutOf([&] { EXPECT_EQ(broadcomm_wifi_scan_ssid(out), 0); });
  EXPECT_STREQ(out, "SSID: \"lab\"\n  SSID: \"two\"\n");
  StdoutOf([&] { EXPECT_EQ(broadcomm_wifi_get_version(out), 0); });
  // The buffer still held the scan result, so an exact match shows that the text is replaced and
  // not appended.
  EXPECT_STREQ(out, "wl0: version 5.90\n");
  EXPECT_EQ(trace.Commands().back(), "rm /system/wifi/brcm_ver_temp.txt");
}

TEST_F(Wifi, SecondBackEndTxSetTablesAndStartOnce) {
  // Expected ahead of every accepted tx_set. The interface goes down, is configured and comes up
  // again before channel and rate are set.
  const Commands prologue = {"/system/wifi/wlarm_android down",         "/system/wifi/wlarm_android mpc 0",
                             "/system/wifi/wlarm_android country ALL",  "/system/wifi/wlarm_android frameburst 1",
                             "/system/wifi/wlarm_android scansuppress 1", "/system/wifi/wlarm_android up"};
  // Unlike the first back end, this one stores the protocol itself as the mode. The rate is an
  // index: 3 under protocol 2 gives 5.5 and 1 under protocol 1 gives 6, while 0 under protocol 1
  // and -1 under protocol 2 give 54. Protocol 4 sends its rate with "nrate -m", the others with
  // "rate".
  struct Case {
    int protocol, channel, rate, power;
    int storedChannel;
    float storedRate;
    const char* rateCommand;
  } cases[] = {
      {1, 0, 0, 0, 36, 54.0f, "/system/wifi/wlarm_android rate  54.000000"},
      {2, 15, 3, 12, 1, 5.5f, "/system/wifi/wlarm_android rate  5.500000"},
      {4, 6, 13, 12, 6, 54.0f, "/system/wifi/wlarm_android nrate -m 54.000000"},
      {1, 32, 8, 3, 216, 54.0f, "/system/wifi/wlarm_android rate  54.000000"},
      {1, 33, 1, 3, 36, 6.0f, "/system/wifi/wlarm_android rate  6.000000"},
      {2, -1, -1, 5, 1, 54.0f, "/system/wifi/wlarm_android rate  54.000000"},
      {4, 14, 12, 5, 14, 54.0f, "/system/wifi/wlarm_android nrate -m 54.000000"},
  };
  for (const auto& c : cases) {
    trace.Clear();
    // Cleared by hand so that the 1 checked below must come from this tx_set.
    tx_set_status = 0;
    StdoutOf([&] { EXPECT_EQ(broadcomm_wifi_tx_set(c.protocol, c.channel, c.rate, c.power, 1), 0); });
    EXPECT_EQ(s_wifi_mode, c.protocol);
    EXPECT_EQ(s_wifi_channel, c.storedChannel);
    // Exact comparison works because 54, 5.5 and 6 have exact float representations.
    EXPECT_EQ(s_wifi_rate, c.storedRate);
    EXPECT_EQ(s_wifi_power_level, c.power);
    EXPECT_EQ(tx_set_status, 1);
    EXPECT_EQ(trace.Commands(),
              Join(prologue, {"/system/wifi/wlarm_android channel " + std::to_string(c.storedChannel), c.rateCommand}));
  }
  // Power 0 becomes 20 at the start; a second start needs a new tx_set.
  StdoutOf([] { broadcomm_wifi_tx_set(1, 0, 0, 0, 0); });
  // Drops the commands of tx_set, leaving only what the two starts run.
  trace.Clear();
  StdoutOf([] { EXPECT_EQ(broadcomm_wifi_tx_start(), 0); });
  EXPECT_EQ(s_wifi_power_level, 20);
  EXPECT_EQ(tx_set_status, 0);
  StdoutOf([] { EXPECT_EQ(broadcomm_wifi_tx_start(), -1); });
  // Two commands for two calls: the second start found the status at 0 and ran nothing.
  EXPECT_EQ(trace.Commands(), (Commands{"/system/wifi/wlarm_android txpwr1 -o -d 20",
                                        "/system/wifi/wlarm_android pkteng_start 00:90:4C:C5:00:D8 tx 100 1024 0"}));
  // Refused protocols: nothing stored, nothing run, the status unchanged.
  for (int protocol : {3, 0, 5, -1}) {
    trace.Clear();
    // Set to 1 so that a refusal that clears the status would be noticed.
    tx_set_status = 1;
    EXPECT_EQ(StdoutOf([&] { EXPECT_EQ(broadcomm_wifi_tx_set(protocol, 1, 1, 10, 0), -1); }),
              "DIAG BROADCOMM WIFI: broadcomm_wifi_tx_set\n");
    EXPECT_EQ(tx_set_status, 1);
    // The 20 stored by the earlier start must remain; the refused call passed 10. Protocol 3 is
    // refused here although the first back end accepts it.
    EXPECT_EQ(s_wifi_power_level, 20);
    EXPECT_TRUE(trace.Commands().empty());
  }
}
