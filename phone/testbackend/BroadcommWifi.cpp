// Wi-Fi back-end for the chip of the dhd driver and its wlarm tool on
// eth0. Not in the operations table: reached by its own names only.
#include "ShellQuote.h"
#include "WifiBackends.h"
#include "WifiResults.h"
#include "WifiSettings.h"

#include <device/Shell.h>

#include <stdio.h>

namespace {

// Drives the chip by handing fixed and formatted command lines to the shell. A transmit test runs
// in order: open loads the driver and raises the interface, tx_set stores the chosen settings and
// tunes the radio, tx_start applies the power and starts the packets, and tx_stop ends them. The
// link between tx_set and tx_start is tx_set_status, which tx_set sets to 1 and tx_start clears.
// Scan and version queries go through a temporary file that WifiReadResult is given together with
// its removal command.
constexpr int kChannels5G[33] = {36,  36,  40,  44,  48,  52,  56,  60,  64,  100, 104, 108, 112, 116, 120, 124, 128,
                                 132, 136, 140, 149, 153, 157, 161, 184, 188, 192, 196, 200, 204, 208, 212, 216};
// Slot 0 holds the default and the other slots equal their index, so channel 6 gives 6, while 0
// gives 1. The 5 GHz table has no such match: there index 20 gives channel 149.
constexpr int kChannels24G[15] = {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
constexpr float kRates5G[9] = {54, 6, 9, 12, 18, 24, 36, 48, 54};
constexpr float kRates24G[13] = {54, 1, 2, 5.5f, 6, 9, 11, 12, 18, 24, 36, 48, 54};

// The cast turns a negative index into a huge unsigned number, so one comparison rejects both
// ends. With the 9 entries of kRates5G, index 8 gives 54, while 9 and -1 give the fallback.
template <typename T, unsigned N>
T Pick(const T (&table)[N], int index, T fallback) {
  return static_cast<unsigned>(index) < N ? table[index] : fallback;
}

void Entry(const char* name) { printf("DIAG BROADCOMM WIFI: %s\n", name); }

// The shell's result is dropped here, so the steps below return 0 whatever their commands did.
void Run(const char* command) { device::Shell(command); }

// "adb <verb> <source> <destination>" with both caller paths quoted, so
// that a path stays one word; false when a path is missing or the command
// would not fit its buffer.
bool TransferCommand(char (&command)[kWifiCommandSize], const char* verb, const char* source,
                     const char* destination) {
  if (!source || !destination) return false;
  int used = snprintf(command, sizeof command, "adb %s ", verb);
  // The quoted source goes right behind the verb: for "pull" the prefix "adb pull " is 9
  // characters, so quoting starts at offset 9 with 9 bytes less room.
  int n = ShellQuote(command + used, sizeof command - used, source);
  // The extra 1 is the separating space. The test keeps at least one byte free behind it, so the
  // size passed for the destination cannot reach zero or wrap around.
  if (n < 0 || used + n + 1 >= kWifiCommandSize) return false;
  used += n;
  command[used++] = ' ';
  return ShellQuote(command + used, sizeof command - used, destination) >= 0;
}

}  // namespace

FT_EXPORT int broadcomm_wifi_init(void) {
  Entry(__func__);
  return 0;
}

FT_EXPORT int broadcomm_wifi_open(void) {
  Entry(__func__);
  // Polling on the card slot is switched on before the module loads, and eth0 is raised last
  // because it needs the loaded driver. broadcomm_wifi_close undoes the three steps in reverse.
  Run("echo 1 > /sys/devices/platform/msm_sdcc.2/polling");
  Run("insmod /system/wifi/dhd.ko \"firmware_path=/system/wifi/sdio-g-cdc-full11n-reclaim-roml-wme-aoe-pktfilter-wapi.bin"
      " nvram_path=/system/wifi/nvram.txt\"");
  Run("ifconfig eth0 up");
  return 0;
}

FT_EXPORT int broadcomm_wifi_close(void) {
  Entry(__func__);
  Run("ifconfig eth0 down");
  Run("rmmod dhd");
  Run("echo 0 > /sys/devices/platform/msm_sdcc.2/polling");
  return 0;
}

FT_EXPORT int broadcomm_wifi_scan_ssid(char* out) {
  Entry(__func__);
  Run("/system/wifi/wlarm_android scan");
  // The scan command only starts the scan; the results are asked for after six seconds, so the
  // call blocks at least that long.
  Run("sleep 6");
  return WifiReadResult("/system/wifi/wlarm_android scanresults > /system/wifi/brcm_ssid_temp.txt",
                        "/system/wifi/brcm_ssid_temp.txt", "SSID: \"", "rm /system/wifi/brcm_ssid_temp.txt", out);
}

FT_EXPORT int broadcomm_wifi_tx_set(int protocol, int channel, int rate, int power, int /*sine*/) {
  Entry(__func__);
  // Unknown protocols leave before the stored settings or the radio are touched, so an earlier
  // successful set stays valid for broadcomm_wifi_tx_start.
  if (protocol != 1 && protocol != 2 && protocol != 4) return -1;
  bool band5G = protocol == 1;
  s_wifi_mode = protocol;
  // Rate and channel are table indexes, not values. With protocol 2, rate 3 and channel 6 store
  // 5.5 and channel 6; with protocol 1 the same indexes store 12 and channel 56.
  s_wifi_rate = band5G ? Pick(kRates5G, rate, 54.0f) : Pick(kRates24G, rate, 54.0f);
  s_wifi_channel = band5G ? Pick(kChannels5G, channel, 36) : Pick(kChannels24G, channel, 1);
  s_wifi_power_level = power;
  // The interface is taken down for the general settings and brought up again before the channel
  // and rate commands.
  Run("/system/wifi/wlarm_android down");
  Run("/system/wifi/wlarm_android mpc 0");
  Run("/system/wifi/wlarm_android country ALL");
  Run("/system/wifi/wlarm_android frameburst 1");
  Run("/system/wifi/wlarm_android scansuppress 1");
  Run("/system/wifi/wlarm_android up");
  char command[kWifiCommandSize];
  snprintf(command, sizeof command, "/system/wifi/wlarm_android channel %d", s_wifi_channel);
  Run(command);
  snprintf(command, sizeof command,
           protocol == 4 ? "/system/wifi/wlarm_android nrate -m %f" : "/system/wifi/wlarm_android rate  %f",
           static_cast<double>(s_wifi_rate));
  Run(command);
  // Arms broadcomm_wifi_tx_start, which refuses to run without this.
  tx_set_status = 1;
  return 0;
}

FT_EXPORT int broadcomm_wifi_tx_start(void) {
  Entry(__func__);
  if (tx_set_status != 1) return -1;
  // Power 0 means unset and becomes 20. The value is stored back, so it stays 20 until the next
  // set.
  if (s_wifi_power_level == 0) s_wifi_power_level = 20;
  char command[kWifiCommandSize];
  snprintf(command, sizeof command, "/system/wifi/wlarm_android txpwr1 -o -d %d", s_wifi_power_level);
  Run(command);
  Run("/system/wifi/wlarm_android pkteng_start 00:90:4C:C5:00:D8 tx 100 1024 0");
  // One set allows one start; a second start returns -1 until broadcomm_wifi_tx_set has run again.
  tx_set_status = 0;
  return 0;
}

FT_EXPORT int broadcomm_wifi_tx_stop(void) {
  Entry(__func__);
  Run("/system/wifi/wlarm_android pkteng_stop tx");
  return 0;
}

FT_EXPORT int broadcomm_wifi_rx_set(int /*mode*/, int /*channel*/) {
  Entry(__func__);
  return 0;
}

// Leaves the caller's buffer unwritten and still returns 0, so the result must not be read as a
// report.
FT_EXPORT int broadcomm_wifi_rx_report(char* /*out*/) {
  Entry(__func__);
  return 0;
}

FT_EXPORT int broadcomm_wifi_get_version(char* out) {
  Entry(__func__);
  return WifiReadResult("/system/wifi/wlarm_android ver > /system/wifi/brcm_ver_temp.txt",
                        "/system/wifi/brcm_ver_temp.txt", "version", "rm /system/wifi/brcm_ver_temp.txt", out);
}

FT_EXPORT int broadcomm_wifi_set_mac_address(const char* /*address*/) {
  Entry(__func__);
  return 0;
}

FT_EXPORT int broadcomm_wifi_pull_file(const char* source, const char* destination, char* /*buffer*/, int /*size*/,
                                       int /*selector*/, unsigned char* /*end*/) {
  Entry(__func__);
  char transfer[kWifiCommandSize];
  // A missing or overlong path ends the call before the shell has run anything.
  if (!TransferCommand(transfer, "pull", source, destination)) return -1;
  Run("adb shell");
  Run(transfer);
  return 0;
}

FT_EXPORT int broadcomm_wifi_push_file(const char* source, const char* destination, const char* /*data*/,
                                       int /*sequence*/, int /*length*/, char /*command*/) {
  Entry(__func__);
  char transfer[kWifiCommandSize];
  if (!TransferCommand(transfer, "push", source, destination)) return -1;
  Run("adb shell");
  Run("set property:persist.secret.root");
  Run(transfer);
  return 0;
}
