/*
 * Lets tests call the dispatchers, swap entries of the table and inspect the settings without the
 * library's own headers. The dispatchers go through wifi_driver_handler, whereas the functions
 * named by the macro below reach one back-end directly. The settings are plain globals, so a value
 * set in one test lasts into the next within the same process unless it is reset.
 */
#pragma once

// The Wi-Fi steps as a caller declares them.
extern "C" {
typedef void (*wifi_entry)(void);
// The 13 repeats kWifiSlotCount and the linker does not compare the two, so a new slot means
// changing both. An entry must be cast to its slot's own signature before a call.
extern wifi_entry wifi_driver_handler[13];
extern int s_wifi_mode, s_wifi_channel, s_wifi_power_level, tx_set_status;
extern float s_wifi_rate;
extern char s_wifi_tx_kind[8];
extern unsigned char s_wifi_push_seq;
extern int s_wifi_pull_offset;

int wifi_init(void);
int wifi_open(void);
int wifi_close(void);
int wifi_scan_ssid(char* out);
int wifi_tx_set(int protocol, int channel, int rate, int power, int sine);
int wifi_tx_start(void);
int wifi_tx_stop(void);
int wifi_rx_set(int mode, int channel);
int wifi_rx_report(char* out);
int wifi_get_version(char* out);
int wifi_set_mac_address(const char* address);
// This one and wifi_push_file return what their table entry returns; the other dispatchers return
// 0 regardless.
int wifi_pull_file(const char* w1, const char* w2, char* buffer, int size, int selector, unsigned char* end);
int wifi_push_file(const char* w1, const char* w2, const char* data, int sequence, int length, char command);

// Pastes a back-end's prefix onto the 13 operation names; the signatures must follow
// WIFI_BACKEND_DECLARE, since C linkage hides a mismatch.
#define WIFI_TEST_DECLARE(p)                                                                                 \
  int p##_init(void);                                                                                        \
  int p##_open(void);                                                                                        \
  int p##_close(void);                                                                                       \
  int p##_scan_ssid(char* out);                                                                              \
  int p##_tx_set(int protocol, int channel, int rate, int power, int sine);                                  \
  int p##_tx_start(void);                                                                                    \
  int p##_tx_stop(void);                                                                                     \
  int p##_rx_set(int mode, int channel);                                                                     \
  int p##_rx_report(char* out);                                                                              \
  int p##_get_version(char* out);                                                                            \
  int p##_set_mac_address(const char* address);                                                              \
  int p##_pull_file(const char* w1, const char* w2, char* buffer, int size, int selector, unsigned char* end); \
  int p##_push_file(const char* w1, const char* w2, const char* data, int sequence, int length, char command);
WIFI_TEST_DECLARE(atheros_wifi)
WIFI_TEST_DECLARE(broadcomm_wifi)
#undef WIFI_TEST_DECLARE
}
