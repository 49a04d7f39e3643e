// The Wi-Fi operations table, its 13 slots, and the settings that the
// back-ends keep between calls (all zero when the library is loaded).
#pragma once

#include "Export.h"

extern "C" {

// One entry of the table; each slot is called through its own type below.
typedef void (*wifi_entry)(void);

typedef int (*wifi_plain_fn)(void);
typedef int (*wifi_text_fn)(char* out);
typedef int (*wifi_tx_set_fn)(int protocol, int channel, int rate, int power, int sine);
typedef int (*wifi_rx_set_fn)(int mode, int channel);
typedef int (*wifi_mac_fn)(const char* address);
typedef int (*wifi_pull_fn)(const char* word1, const char* word2, char* buffer, int size, int selector,
                            unsigned char* end);
typedef int (*wifi_push_fn)(const char* word1, const char* word2, const char* data, int sequence, int length,
                            char command);

enum WifiSlot {
  kWifiInit = 0,
  kWifiOpen,
  kWifiClose,
  kWifiScanSsid,
  kWifiTxSet,
  kWifiTxStart,
  kWifiTxStop,
  kWifiRxSet,
  kWifiRxReport,
  kWifiGetVersion,
  kWifiSetMacAddress,
  kWifiPullFile,
  kWifiPushFile,
  kWifiSlotCount
};

extern FT_EXPORT_DATA wifi_entry wifi_driver_handler[kWifiSlotCount];

extern FT_EXPORT_DATA int s_wifi_mode;
extern FT_EXPORT_DATA int s_wifi_channel;
extern FT_EXPORT_DATA int s_wifi_power_level;
extern FT_EXPORT_DATA float s_wifi_rate;
extern FT_EXPORT_DATA int tx_set_status;

// Internal: "sine" or "tx99" after the first tx_set, empty before.
extern char s_wifi_tx_kind[8];
extern unsigned char s_wifi_push_seq;
extern int s_wifi_pull_offset;

}  // extern "C"

// Size of a formatted command.
inline constexpr int kWifiCommandSize = 100;
