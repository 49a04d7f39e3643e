// Wi-Fi back-end for the SDIO chip with the test-mode driver: every
// operation is a series of shell commands; results come back in files.
#include "WifiBackends.h"
#include "WifiResults.h"
#include "WifiSettings.h"

#include <device/Shell.h>

#include <stdio.h>
#include <string.h>

namespace {

// Drives the Wi-Fi chip by shell commands, loading the driver either normally for a scan or in
// test mode for transmit and receive. Transmit takes two steps: atheros_wifi_tx_set only stores
// the shared s_wifi settings, and atheros_wifi_tx_start turns them into a command, so the first
// must run before the second. Readings go through WifiReadResult with a command that writes a
// file, a marker text and a command that removes the file.
constexpr char kSsidFile[] = "/system/lib/modules/ath6kl/ath_ssid_temp.txt";
constexpr char kVersionFile[] = "/system/lib/modules/ath6kl/ath_ver_temp.txt";
constexpr char kRxReportFile[] = "/system/lib/modules/ath6kl/ath_rx_report.txt";

constexpr int kChannels5G[32] = {36,  40,  44,  48,  52,  56,  60,  64,  100, 104, 108, 112, 116, 120, 124, 128,
                                 132, 136, 140, 149, 153, 157, 161, 184, 188, 192, 196, 200, 204, 208, 212, 216};
// Indexed by protocol 1 to 4; entry 0 only fills the unused place.
constexpr int kRateCodes[5] = {0, 3, 3, 11, 19};

void Entry(const char* name) { printf("DIAG ATHEROS WIFI: %s\n", name); }

// The shell's result is dropped, so functions built only on Run report 0 whatever the commands
// did.
void Run(const char* command) { device::Shell(command); }

// wlan goes first because a module cannot be removed while another still uses it.
void UnloadNormalDriver() {
  Run("rmmod wlan.ko");
  Run("rmmod cfg80211.ko");
}

// Starts by unloading, since a module that is already loaded cannot be inserted again with a
// different testmode value. The sleep comes before ifconfig, which needs wlan0 to exist.
void LoadDriver(const char* sdioModule, const char* sleep) {
  UnloadNormalDriver();
  Run("insmod /system/lib/modules/ath6kl/cfg80211.ko");
  Run(sdioModule);
  Run(sleep);
  Run("ifconfig wlan0 up");
}

void LoadTestModeDriver() { LoadDriver("insmod /system/lib/modules/ath6kl/ath6kl_sdio.ko testmode=1", "sleep 1"); }

}  // namespace

FT_EXPORT int atheros_wifi_init(void) {
  Entry(__func__);
  Run("setprop persist.secret.root 1");
  return 0;
}

FT_EXPORT int atheros_wifi_open(void) {
  Entry(__func__);
  UnloadNormalDriver();
  return 0;
}

FT_EXPORT int atheros_wifi_close(void) {
  Entry(__func__);
  Run("ifconfig wlan0 down");
  UnloadNormalDriver();
  Run("echo 0 > /sys/devices/platform/msm_sdcc.2/polling");
  Run("setprop persist.secret.root 0");
  return 0;
}

FT_EXPORT int atheros_wifi_scan_ssid(char* out) {
  Entry(__func__);
  LoadDriver("insmod /system/lib/modules/ath6kl/ath6kl_sdio.ko testmode=0", "sleep 2");
  // The result file lies under /system, so the partition must be writable before the scan command
  // redirects into it.
  Run("mount -o rw,remount /system");
  // The path appears in the command, the constant and the rm; change all three together.
  const int result = WifiReadResult("/system/bin/iwlist wlan0 scan > /system/lib/modules/ath6kl/ath_ssid_temp.txt",
                                    kSsidFile, "ESSID:\"", "rm /system/lib/modules/ath6kl/ath_ssid_temp.txt", out);
  // Read-only again whatever the reading gave.
  Run("mount -o ro,remount /system");
  return result;
}

FT_EXPORT int atheros_wifi_tx_set(int protocol, int channel, int /*rate*/, int /*power*/, int sine) {
  Entry(__func__);
  if (protocol < 1 || protocol > 4) {
    puts("IEEE802.11 protocol is invalid");
    // Returns before any setting is touched, so the previous ones stay in force.
    return -1;
  }
  s_wifi_mode = kRateCodes[protocol];
  // Unsigned arithmetic turns channel 0 or a negative one into a huge index, so one comparison
  // covers both ends.
  unsigned index = static_cast<unsigned>(channel) - 1u;
  if (protocol == 1) {
    // For protocol 1 the channel is a position in the table, not a channel number: 9 gives index
    // 8, channel 100. Positions outside 1 to 32 fall back to 36.
    s_wifi_channel = index < 32u ? kChannels5G[index] : 36;
  } else {
    s_wifi_channel = index < 14u ? channel : 1;
  }
  snprintf(s_wifi_tx_kind, sizeof s_wifi_tx_kind, "%s", sine != 0 ? "sine" : "tx99");
  s_wifi_power_level = 0;
  s_wifi_rate = 0.0f;
  printf("Atheros WIFI: sine_wave=%s, mode=%d, channel=%d, rate=%f, power level=%d\n", s_wifi_tx_kind, s_wifi_mode,
         s_wifi_channel, static_cast<double>(s_wifi_rate), s_wifi_power_level);
  return 0;
}

FT_EXPORT int atheros_wifi_tx_start(void) {
  Entry(__func__);
  LoadTestModeDriver();
  char command[kWifiCommandSize];
  // With protocol 2, channel 6 and no sine this gives "--tx tx99 --txfreq 6 --txrate 3".
  snprintf(command, sizeof command, "athtestcmd --tx %s --txfreq %d --txrate %d --tgtpwr --txantenna 0",
           s_wifi_tx_kind, s_wifi_channel, s_wifi_mode);
  Run(command);
  return 0;
}

FT_EXPORT int atheros_wifi_tx_stop(void) {
  Entry(__func__);
  Run("athtestcmd --tx off -i wlan0");
  return 0;
}

FT_EXPORT int atheros_wifi_rx_set(int /*mode*/, int channel) {
  Entry(__func__);
  LoadTestModeDriver();
  char command[kWifiCommandSize];
  snprintf(command, sizeof command, "athtestcmd --rx promis --rxfreq %d --rxantenna 0 -i wlan0", channel);
  Run(command);
  printf("Atheros WIFI: channel=%d\n", s_wifi_channel);
  return 0;
}

FT_EXPORT int atheros_wifi_rx_report(char* out) {
  Entry(__func__);
  Run("mount -o rw,remount /system");
  // No driver is loaded here; the report relies on the receive test that atheros_wifi_rx_set
  // started.
  const int result = WifiReadResult("athtestcmd --rx report -i wlan0 >/system/lib/modules/ath6kl/ath_rx_report.txt",
                                    kRxReportFile, "pkt", "rm /system/lib/modules/ath6kl/ath_rx_report.txt", out);
  Run("mount -o ro,remount /system");
  return result;
}

FT_EXPORT int atheros_wifi_get_version(char* out) {
  Entry(__func__);
  return WifiReadResult("/system/bin/wmiconfig -i wlan0 --version > /system/lib/modules/ath6kl/ath_ver_temp.txt",
                        kVersionFile, "Rev", "rm /system/lib/modules/ath6kl/ath_ver_temp.txt", out);
}

FT_EXPORT int atheros_wifi_set_mac_address(const char* /*address*/) {
  Entry(__func__);
  return 0;
}
