/*
 * Gives the settings declared in WifiSettings.h their single storage, under C names that a caller
 * can link to.
 */
#include "WifiSettings.h"

extern "C" {

FT_EXPORT_DATA int s_wifi_mode = 0;
FT_EXPORT_DATA int s_wifi_channel = 0;
FT_EXPORT_DATA int s_wifi_power_level = 0;
FT_EXPORT_DATA float s_wifi_rate = 0.0f;
FT_EXPORT_DATA int tx_set_status = 0;

char s_wifi_tx_kind[8] = "";
unsigned char s_wifi_push_seq = 0;
int s_wifi_pull_offset = 0;

}  // extern "C"
