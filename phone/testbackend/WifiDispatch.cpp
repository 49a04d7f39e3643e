// The 13 dispatchers: each calls its slot of the table with its arguments
// unchanged. Only the two file operations pass the entry's result on.
#include "WifiSettings.h"

#include "WifiBackends.h"

// Strips the signature so that functions of different types fit one array; only a call through the
// original type is valid, which Slot restores.
#define WIFI_ENTRY(fn) reinterpret_cast<wifi_entry>(&(fn))

extern "C" {

// Filled by position, so the order must be that of WifiSlot: atheros_wifi_tx_set stands fifth
// because kWifiTxSet is 4. The array is exported and not const, so entries can be replaced at run
// time and the next dispatcher call uses the new one.
FT_EXPORT_DATA wifi_entry wifi_driver_handler[kWifiSlotCount] = {
    WIFI_ENTRY(atheros_wifi_init),        WIFI_ENTRY(atheros_wifi_open),
    WIFI_ENTRY(atheros_wifi_close),       WIFI_ENTRY(atheros_wifi_scan_ssid),
    WIFI_ENTRY(atheros_wifi_tx_set),      WIFI_ENTRY(atheros_wifi_tx_start),
    WIFI_ENTRY(atheros_wifi_tx_stop),     WIFI_ENTRY(atheros_wifi_rx_set),
    WIFI_ENTRY(atheros_wifi_rx_report),   WIFI_ENTRY(atheros_wifi_get_version),
    WIFI_ENTRY(atheros_wifi_set_mac_address), WIFI_ENTRY(atheros_wifi_pull_file),
    WIFI_ENTRY(atheros_wifi_push_file),
};

}  // extern "C"

namespace {

// Fn must be the type that belongs to the slot, as nothing checks the pairing. The dispatchers
// call the entry without a null test, so each slot has to hold a function.
template <typename Fn>
Fn Slot(WifiSlot slot) {
  return reinterpret_cast<Fn>(wifi_driver_handler[slot]);
}

}  // namespace

// Gives 0 even when the table entry returns an error, as do the ten dispatchers after it up to
// wifi_set_mac_address.
FT_EXPORT int wifi_init(void) {
  Slot<wifi_plain_fn>(kWifiInit)();
  return 0;
}
FT_EXPORT int wifi_open(void) {
  Slot<wifi_plain_fn>(kWifiOpen)();
  return 0;
}
FT_EXPORT int wifi_close(void) {
  Slot<wifi_plain_fn>(kWifiClose)();
  return 0;
}
FT_EXPORT int wifi_scan_ssid(char* out) {
  Slot<wifi_text_fn>(kWifiScanSsid)(out);
  return 0;
}
FT_EXPORT int wifi_tx_set(int protocol, int channel, int rate, int power, int sine) {
  Slot<wifi_tx_set_fn>(kWifiTxSet)(protocol, channel, rate, power, sine);
  return 0;
}
FT_EXPORT int wifi_tx_start(void) {
  Slot<wifi_plain_fn>(kWifiTxStart)();
  return 0;
}
FT_EXPORT int wifi_tx_stop(void) {
  Slot<wifi_plain_fn>(kWifiTxStop)();
  return 0;
}
FT_EXPORT int wifi_rx_set(int mode, int channel) {
  Slot<wifi_rx_set_fn>(kWifiRxSet)(mode, channel);
  return 0;
}
FT_EXPORT int wifi_rx_report(char* out) {
  Slot<wifi_text_fn>(kWifiRxReport)(out);
  return 0;
}
FT_EXPORT int wifi_get_version(char* out) {
  Slot<wifi_text_fn>(kWifiGetVersion)(out);
  return 0;
}
FT_EXPORT int wifi_set_mac_address(const char* address) {
  Slot<wifi_mac_fn>(kWifiSetMacAddress)(address);
  return 0;
}
FT_EXPORT int wifi_pull_file(const char* word1, const char* word2, char* buffer, int size, int selector,
                             unsigned char* end) {
  return Slot<wifi_pull_fn>(kWifiPullFile)(word1, word2, buffer, size, selector, end);
}
FT_EXPORT int wifi_push_file(const char* word1, const char* word2, const char* data, int sequence, int length,
                             char command) {
  return Slot<wifi_push_fn>(kWifiPushFile)(word1, word2, data, sequence, length, command);
}
