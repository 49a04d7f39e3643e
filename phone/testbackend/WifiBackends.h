// The two exported sets of Wi-Fi operations, one function per table slot.
#pragma once

#include "Export.h"

// Pastes the prefix onto 13 names, so atheros_wifi gives atheros_wifi_init through
// atheros_wifi_push_file. The parameter lists must agree with the function types in
// WifiSettings.h: the table stores each function as a plain wifi_entry and the dispatchers cast it
// back, so the compiler does not notice a difference and the call would pass wrong arguments.
#define WIFI_BACKEND_DECLARE(prefix)                                                                         \
  FT_EXPORT int prefix##_init(void);                                                                         \
  FT_EXPORT int prefix##_open(void);                                                                         \
  FT_EXPORT int prefix##_close(void);                                                                        \
  FT_EXPORT int prefix##_scan_ssid(char* out);                                                               \
  FT_EXPORT int prefix##_tx_set(int protocol, int channel, int rate, int power, int sine);                   \
  FT_EXPORT int prefix##_tx_start(void);                                                                     \
  FT_EXPORT int prefix##_tx_stop(void);                                                                      \
  FT_EXPORT int prefix##_rx_set(int mode, int channel);                                                      \
  FT_EXPORT int prefix##_rx_report(char* out);                                                               \
  FT_EXPORT int prefix##_get_version(char* out);                                                             \
  FT_EXPORT int prefix##_set_mac_address(const char* address);                                               \
  FT_EXPORT int prefix##_pull_file(const char* word1, const char* word2, char* buffer, int size, int selector, \
                                   unsigned char* end);                                                      \
  FT_EXPORT int prefix##_push_file(const char* word1, const char* word2, const char* data, int sequence,      \
                                   int length, char command);

// Both sets share their signatures, so either can fill the table slot by slot; the table in
// WifiDispatch.cpp starts with this one.
WIFI_BACKEND_DECLARE(atheros_wifi)
WIFI_BACKEND_DECLARE(broadcomm_wifi)

#undef WIFI_BACKEND_DECLARE
