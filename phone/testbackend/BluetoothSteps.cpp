// Bluetooth steps: the controller switched and put into its test modes by
// shell commands; the search and address lists read back from the tools'
// result files.
#include "BoundedLines.h"
#include "Export.h"
#include "NodeOpen.h"

#include <device/Shell.h>

#include <ctype.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>

// The list outputs carry no size; this is the size they must have. A line
// that would not fit (with its "," and the closing ".") is left out.
inline constexpr int kBtListCapacity = 1024;

namespace {

// Switches Bluetooth and its radio tests by shell commands, and turns the tools' text output into
// comma-separated lists. A started test is remembered in three globals, from which bt_tx_stop
// builds the matching stop command. For a list, ReadList runs the tool with its output sent to a
// file, then fp_read_latter condenses that file into the caller's buffer, which must hold
// kBtListCapacity bytes.
constexpr char kSearchFile[] = "/data/ft_bt_search.txt";
constexpr char kDevFile[] = "/data/ft_temp.txt";
constexpr char kScanCommand[] = "/system/xbin/hcitool scan > /data/ft_bt_search.txt";

enum RunningTest { kNone = 0, kTransmission = 1, kCarrier = 2 };

// Shared by the start and stop functions without a lock, so calls must not overlap.
int g_running = kNone;
int g_channel = 0;
int g_power = 0;

void Run(const char* command) { device::Shell(command); }

bool InRange(int channel, int power) {
  // The casts make negative numbers huge, so one comparison each enforces 0 to 79 and 0 to 9.
  return static_cast<unsigned>(channel) <= 79u && static_cast<unsigned>(power) <= 9u;
}

int StartTest(int kind, const char* format, int channel, int power) {
  if (!InRange(channel, power)) return -1;
  // Stored only after the range check, so a refused start leaves a running test's record intact. A
  // second valid start replaces the record without stopping the first test.
  g_running = kind;
  g_channel = channel;
  g_power = power;
  Run("hcitool cmd 0x3F 0x000B 0x01 0x1B 0x01 0x00");
  Run(" hcitool cmd 0x03 0x0003");
  char command[128];
  // The format must take exactly two integers, channel then power, printed in hexadecimal: channel
  // 39 and power 9 become 0x27 and 0x9.
  snprintf(command, sizeof command, format, channel, power);
  Run(command);
  return 0;
}

constexpr char kTxCommand[] =
    "/system/xbin/hcitool cmd 0x3F 0x0004 0x05 0x%0x 0x%0x 0x05  0x20 0X00 0X00 0X00 0X00";
constexpr char kCarrierStart[] =
    "/system/xbin/hcitool cmd 0x3F 0x0004 0x05 0x%0x 0x%0x 0x04 0x20 0x00 0x00 0x00 0x00";
constexpr char kCarrierStop[] =
    "/system/xbin/hcitool cmd 0x3F 0x0004 0x05 0x%0x 0x%0x 0x04  0x20 0X00 0X00 0X00 0X00";

}  // namespace

extern "C" {

// Every line after the first: the part after its first word, then ",";
// at the end "." and the terminator.
void fp_read_latter(char* out, FILE* stream) {
  if (!out || !stream) return;
  char line[512];
  size_t used = 0;
  BoundedLines lines(stream);
  if (lines.Next(line, sizeof line)) {
    while (lines.Next(line, sizeof line)) {
      const char* p = line;
      while (*p && isspace(static_cast<unsigned char>(*p))) ++p;
      while (*p && !isspace(static_cast<unsigned char>(*p))) ++p;
      while (*p && isspace(static_cast<unsigned char>(*p))) ++p;
      size_t n = strlen(p);
      if (used + n + 1 + 2 > static_cast<size_t>(kBtListCapacity)) continue;
      memcpy(out + used, p, n);
      used += n;
      out[used++] = ',';
    }
  }
  memcpy(out + used, ".", 2);
  puts("fp_read_latter");
}

}  // extern "C"

namespace {

int ReadList(const char* command, const char* file, char* out) {
  Run(command);
  // Neither the open nor a read may wait: the tool's output may be
  // anything, a FIFO too.
  FILE* f = FopenNoWait(file, O_RDWR, "r+");
  if (!f) {
    puts("open file error");
    return -1;
  }
  fp_read_latter(out, f);
  fclose(f);
  return 0;
}

}  // namespace

FT_EXPORT int bt_open(void) {
  Run("bttest enable");
  Run(kScanCommand);
  return 0;
}

FT_EXPORT int bt_close(void) {
  puts("bt_close");
  Run("bttest disable");
  return 0;
}

FT_EXPORT int bt_enter_test_mode(void) {
  puts("bt_enter_test_mode");
  Run("hcitool cmd 0x06, 0x0003");
  Run("hcitool cmd 0x03, 0x0005, 0x02, 0x00, 0x02");
  Run("hcitool cmd 0x03, 0x001A, 0x03");
  Run("hcitool cmd 0x03, 0x0020, 0x00");
  Run("hcitool cmd 0x03, 0x0022, 0x00");
  return 0;
}

FT_EXPORT int bt_enter_discover_mode(void) {
  puts("bt_enter_discover_mode");
  Run("hciconfig hci0 piscan");
  return 0;
}

FT_EXPORT int bt_tx_start(int channel, int power) { return StartTest(kTransmission, kTxCommand, channel, power); }

FT_EXPORT int bt_cw_start(int channel, int power) { return StartTest(kCarrier, kCarrierStart, channel, power); }

FT_EXPORT int bt_tx_stop(void) {
  // Stopping with nothing running sends no command and still succeeds.
  if (g_running == kNone) return 0;
  char command[128];
  // Repeats the stored channel with power 0. Transmission reuses its start format, while the
  // carrier has a stop format of its own.
  snprintf(command, sizeof command, g_running == kTransmission ? kTxCommand : kCarrierStop, g_channel, 0);
  Run(command);
  g_running = kNone;
  g_channel = 0;
  g_power = 0;
  return 0;
}

FT_EXPORT int bt_search(char* out) {
  puts("bt_search");
  int result = ReadList(kScanCommand, kSearchFile, out);
  // Printed only on success, because after a failure the buffer has not been filled.
  if (result == 0) printf("bt_search: %s\n", out);
  return result;
}

FT_EXPORT int bt_read_addr(char* out) {
  puts("bt_read_addr");
  return ReadList("hcitool dev > /data/ft_temp.txt", kDevFile, out);
}

// These names forward to the functions above and share their state, so a test started under one
// name can be stopped under the other.
FT_EXPORT int ft_cit_bt_open(void) { return bt_open(); }
FT_EXPORT int ft_cit_bt_close(void) { return bt_close(); }
FT_EXPORT int ft_cit_bt_enter_test_mode(void) { return bt_enter_test_mode(); }
FT_EXPORT int ft_cit_bt_enter_discoverable_mode(void) { return bt_enter_discover_mode(); }
FT_EXPORT int ft_cit_bt_tx_start(int channel, int power) { return bt_tx_start(channel, power); }
FT_EXPORT int ft_cit_bt_cw(int channel, int power) { return bt_cw_start(channel, power); }
FT_EXPORT int ft_cit_bt_tx_stop(void) { return bt_tx_stop(); }
FT_EXPORT int ft_cit_bt_search(char* out) { return bt_search(out); }
FT_EXPORT int ft_cit_bt_read_addr(char* out) { return bt_read_addr(out); }
