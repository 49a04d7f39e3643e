// Steps that exist only as exported names: each gives its constant and
// ignores whatever the caller passes.
#include "Export.h"

// Expands to a whole function definition, body included, which is why the uses below carry no
// semicolon. The value goes straight into the return statement, so a step touches no device and
// keeps no state.
#define FT_CONSTANT_STEP(name, value) \
  FT_EXPORT int name(void) { return value; }

// The uses are grouped by result: -1 first, then 0, then 1. Callers can't tell these from real
// outcomes: -1 is also what a failed node write returns, and 1 is what ft_cit_mmc_detect returns
// for a card found. Moving a name to another group therefore changes the result its caller sees.
FT_CONSTANT_STEP(ft_cit_bt_write_addr, -1)
FT_CONSTANT_STEP(ft_cit_bt_get_searched_name, -1)
FT_CONSTANT_STEP(ft_cit_camera_enable_blemish, -1)
FT_CONSTANT_STEP(ft_cit_camera_disable_blemish, -1)
FT_CONSTANT_STEP(ft_cit_camera_set_brightness_limit, -1)
FT_CONSTANT_STEP(ft_cit_camera_set_brightness_level, -1)
FT_CONSTANT_STEP(ft_cit_camera_enable_auto_focus, -1)
FT_CONSTANT_STEP(ft_cit_camera_start_vga_preview, -1)
FT_CONSTANT_STEP(ft_cit_camera_take_photo_vga, -1)
FT_CONSTANT_STEP(ft_cit_camera_stop__vga_preview, -1)
FT_CONSTANT_STEP(ft_cit_gps_start, -1)
FT_CONSTANT_STEP(ft_cit_gps_stop, -1)
FT_CONSTANT_STEP(ft_cit_gps_search_signal, -1)
FT_CONSTANT_STEP(ft_cit_version_read_apversion, -1)
FT_CONSTANT_STEP(ft_cit_version_read_oplversion, -1)
FT_CONSTANT_STEP(ft_cit_version_read_bpversion, -1)
FT_CONSTANT_STEP(ft_cit_version_read_svnversion, -1)
FT_CONSTANT_STEP(ft_cit_fm_enable_left_channel, -1)
FT_CONSTANT_STEP(ft_cit_fm_enable_right_channel, -1)
FT_CONSTANT_STEP(ft_cit_read_imei, -1)
FT_CONSTANT_STEP(ft_cit_write_imei, -1)

FT_CONSTANT_STEP(ft_cit_stop_ring, 0)
FT_CONSTANT_STEP(fm_get_control, 0)
FT_CONSTANT_STEP(fm_set_control, 0)
FT_CONSTANT_STEP(fm_get_frequent, 0)
FT_CONSTANT_STEP(is_get_ts, 0)
FT_CONSTANT_STEP(verify_download_iscompeleted, 0)

FT_CONSTANT_STEP(ft_cit_mv36_gsensor_get_value, 1)
FT_CONSTANT_STEP(ft_cit_mv37_gsensor_test_end, 1)
FT_CONSTANT_STEP(ft_cit_ecompass_test_accuracy, 1)
FT_CONSTANT_STEP(ft_cit_ecompass_test_end, 1)
FT_CONSTANT_STEP(ft_cit_ecompass_test_magnetometer, 1)
FT_CONSTANT_STEP(ft_cit_ecompass_test_orientation, 1)

FT_EXPORT void download_firware(void) {}
