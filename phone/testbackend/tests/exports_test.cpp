// The built library as a caller sees it: every step of these layers is
// exported under its plain name, the node helpers are not, and nothing
// with a C++ name leaks out.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

namespace {

// Each test opens the library for itself and closes it on leaving, also when an assertion ends the
// test early. Addresses looked up through the handle hold only as long as this object lives.
struct Library {
  // RTLD_NOW resolves the library's undefined functions at once, so one that cannot be found fails
  // the load here and not at a later call. RTLD_LOCAL keeps its names out of the lookups of other
  // libraries.
  void* handle = dlopen(VARNOC_PATH, RTLD_NOW | RTLD_LOCAL);
  ~Library() {
    if (handle) dlclose(handle);
  }
};

using AnyArgs = int (*)(long, long, long, long);

// Functions and data objects stand side by side, since dlsym finds both in the same way. Only
// presence is checked: a name dropped from the library fails the test, but a new export missing
// from this list goes unnoticed.
const char* const kSteps[] = {
    "find_pid_by_name", "ft_cit_leds_bg_light", "ft_cit_leds_turn_bg_light_on",
    "ft_cit_leds_turn_bg_light_off", "ft_cit_leds_kb_light", "ft_cit_leds_turn_kb_light_on",
    "ft_cit_leds_turn_kb_light_off", "ft_cit_leds_flash_light", "ft_cit_leds_turn_flash_light_on",
    "ft_cit_leds_turn_flash_light_off", "ft_cit_leds_keypad_on", "ft_cit_leds_keypad_off",
    "ft_cit_leds_music", "ft_cit_leds_type", "ft_cit_leds_battery_light", "PTAPI_LED_Init",
    "PTAPI_LED_Active", "PTAPI_LED_Type", "PTAPI_LED_Level", "PTAPI_LED_close",
    "ft_cit_vibration_start", "ft_cit_vibration_stop", "ft_set_vibrator_level", "ft_cit_disable_charge",
    "ft_cit_audio_dev", "ft_cit_audio_loop", "ft_cit_audio_loop_gsm", "ft_cit_start_ring",
    "gr_init", "gr_exit", "gr_fb_width", "gr_fb_height", "rgb565torgba8888", "clear_screen", "draw_color",
    "draw_grid", "draw_zebra_v", "draw_zebra_h", "draw_white_margin", "draw_black_margin", "draw_flicker",
    "draw_grayscale", "draw_rgb_row", "draw_white_black", "fb_test", "ft_cit_disp_on", "ft_cit_disp_off",
    "ft_cit_disp_black", "ft_cit_disp_white", "ft_cit_disp_red", "ft_cit_disp_green", "ft_cit_disp_blue",
    "ft_cit_disp_zebra_h", "ft_cit_disp_zebra_v", "ft_cit_disp_black_margin", "ft_cit_disp_white_margin",
    "ft_cit_disp_flicker", "ft_cit_disp_grayscale", "ft_cit_disp_rgb_row", "ft_cit_disp_white_black",
    "red", "green", "blue", "white", "black", "fi",
    "ft_cit_key_get_value", "ft_cit_headset_key_get_value", "ft_cit_key_thread", "ft_cit_headset_key_thread",
    "evt_open", "evt_close", "touched_ps_test", "touch_matrix_test", "get_touchScreen_data", "PTAPI_TP_KeyPress",
    "PTAPI_TP_ScreenData", "PTAPI_TP_Reset", "irq_set", "enable_irq", "disable_irq", "ft_cit_AdjustTp",
    "ev_init", "ev_get", "ev_exit",
    "ft_cit_psensor_get_2cm", "ft_cit_psensor_get_4cm", "ft_cit_nand_maker", "ft_cit_detect_headset",
    "ft_cit_ecompass_test", "ft_cit_mv36_lightsensor_get_value", "ft_cit_mv36_proximitysensor_get_value",
    "ft_cit_mv37_gsensor_test_start", "ft_cit_ecompass_test_start", "ft_cit_proximitysensor_get_value",
    "ft_cit_lightsensor_get_value", "ft_cit_gsensor_get_value", "ft_cit_mv37_lightsensor_test_start",
    "ft_cit_mv37_lightsensor_test_end", "ft_get_battery_id", "ft_cit_sd_get_status", "ft_cit_mmc_detect",
    "ft_cit_mmc_test", "memory_test", "ft_cit_mem_test", "rtc_open", "rtc_close", "rtc_set_time", "rtc_get_time",
    "ft_cit_rtc_set", "ft_cit_rtc_get", "ft_cit_fill_rtc", "ft_cit_poweroff", "ft_cit_restart", "ft_cit_recover",
    "ft_cit_sprsimcard_detect", "ft_cit_sprsimcard_test", "ft_cit_cardslot_exchange_off", "ft_cit_cardslot_exchange_on",
    "wifi_init", "wifi_open", "wifi_close", "wifi_scan_ssid", "wifi_tx_set", "wifi_tx_start", "wifi_tx_stop",
    "wifi_rx_set", "wifi_rx_report", "wifi_get_version", "wifi_set_mac_address", "wifi_pull_file",
    "wifi_push_file", "atheros_wifi_init", "atheros_wifi_open", "atheros_wifi_close",
    "atheros_wifi_scan_ssid", "atheros_wifi_tx_set", "atheros_wifi_tx_start", "atheros_wifi_tx_stop",
    "atheros_wifi_rx_set", "atheros_wifi_rx_report", "atheros_wifi_get_version",
    "atheros_wifi_set_mac_address", "atheros_wifi_pull_file", "atheros_wifi_push_file", "broadcomm_wifi_init",
    "broadcomm_wifi_open", "broadcomm_wifi_close", "broadcomm_wifi_scan_ssid", "broadcomm_wifi_tx_set",
    "broadcomm_wifi_tx_start", "broadcomm_wifi_tx_stop", "broadcomm_wifi_rx_set", "broadcomm_wifi_rx_report",
    "broadcomm_wifi_get_version", "broadcomm_wifi_set_mac_address", "broadcomm_wifi_pull_file",
    "broadcomm_wifi_push_file", "wifi_driver_handler", "s_wifi_mode", "s_wifi_channel", "s_wifi_power_level",
    "s_wifi_rate", "tx_set_status", "ft_cit_bt_open", "ft_cit_bt_close", "ft_cit_bt_enter_test_mode",
    "ft_cit_bt_enter_discoverable_mode", "ft_cit_bt_tx_start", "ft_cit_bt_cw", "ft_cit_bt_tx_stop",
    "ft_cit_bt_search", "ft_cit_bt_read_addr", "bt_open", "bt_close", "bt_enter_test_mode",
    "bt_enter_discover_mode", "bt_tx_start", "bt_cw_start", "bt_tx_stop", "bt_search", "bt_read_addr",
    "ft_cit_fm_open", "ft_cit_fm_close", "ft_cit_fm_audio_device", "ft_cit_fm_set_frequency",
    "ft_cit_fm_adjust_volume", "ft_cit_fm_get_frequency", "fm_open", "fm_close", "fm_audio_device",
    "fm_set_frequent", "fm_adjust_volume", "ft_cit_camera_start_preview", "ft_cit_camera_start_preview1",
    "ft_cit_camera_stop_preview", "ft_cit_camera_start_autofocus", "ft_cit_camera_take_photo",
    "ft_cit_camera_take_mtf_photo", "ft_cit_camera_take_blemish_photo", "ft_cit_camera_read_picture",
    "ft_cit_camera_detect_picture", "ft_cit_camera_delete_picture",
};

// An exported name and the value its function has to return for whatever arguments it gets.
struct Constant {
  const char* name;
  int value;
};
// Grouped by result: 21 names give -1, six give 0 and six give 1. A step that gains real behaviour
// has to leave this list, because it is called with arbitrary numbers.
const Constant kNameOnly[] = {
    {"ft_cit_bt_write_addr", -1}, {"ft_cit_bt_get_searched_name", -1},
    {"ft_cit_camera_enable_blemish", -1}, {"ft_cit_camera_disable_blemish", -1},
    {"ft_cit_camera_set_brightness_limit", -1}, {"ft_cit_camera_set_brightness_level", -1},
    {"ft_cit_camera_enable_auto_focus", -1}, {"ft_cit_camera_start_vga_preview", -1},
    {"ft_cit_camera_take_photo_vga", -1}, {"ft_cit_camera_stop__vga_preview", -1},
    {"ft_cit_gps_start", -1}, {"ft_cit_gps_stop", -1}, {"ft_cit_gps_search_signal", -1},
    {"ft_cit_version_read_apversion", -1}, {"ft_cit_version_read_oplversion", -1},
    {"ft_cit_version_read_bpversion", -1}, {"ft_cit_version_read_svnversion", -1},
    {"ft_cit_fm_enable_left_channel", -1}, {"ft_cit_fm_enable_right_channel", -1},
    {"ft_cit_read_imei", -1}, {"ft_cit_write_imei", -1},
    {"ft_cit_stop_ring", 0}, {"fm_get_control", 0}, {"fm_set_control", 0}, {"fm_get_frequent", 0},
    {"is_get_ts", 0}, {"verify_download_iscompeleted", 0},
    {"ft_cit_mv36_gsensor_get_value", 1}, {"ft_cit_mv37_gsensor_test_end", 1},
    {"ft_cit_ecompass_test_accuracy", 1}, {"ft_cit_ecompass_test_end", 1},
    {"ft_cit_ecompass_test_magnetometer", 1}, {"ft_cit_ecompass_test_orientation", 1},
};

}  // namespace

TEST(VarnocExports, EveryStepIsBoundByName) {
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  // A missing name does not stop the loop, so one run reports all of them. For a data object the
  // result is its address, so an object holding zero is still found.
  for (const char* name : kSteps) EXPECT_NE(dlsym(lib.handle, name), nullptr) << name;
}

// One function under two names.
TEST(VarnocExports, BothProximityNamesAreOneFunction) {
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  // Two names that were both missing would compare equal as well; that both exist is checked by
  // the test above, as both are in kSteps.
  EXPECT_EQ(dlsym(lib.handle, "ft_cit_psensor_get_2cm"), dlsym(lib.handle, "ft_cit_psensor_get_4cm"));
}

TEST(VarnocExports, NameOnlyStepsGiveTheirConstantWhateverTheyArePassed) {
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  // The table has 33 rows, and the one added is download_firware, which returns nothing and is
  // called separately below. A row added or removed needs this number changed with it.
  EXPECT_EQ(sizeof kNameOnly / sizeof kNameOnly[0] + 1, 34u);
  for (const auto& c : kNameOnly) {
    // One four-argument type serves for all of these functions, whatever parameters they declare
    // themselves.
    auto fn = reinterpret_cast<AnyArgs>(dlsym(lib.handle, c.name));
    // An assertion and not an expectation, because the next line would call through the null
    // pointer.
    ASSERT_NE(fn, nullptr) << c.name;
    // Zero, a negative number and the largest int go in together. The second call, with other
    // values, shows that the result depends neither on the arguments nor on having been called
    // before.
    EXPECT_EQ(fn(0, -1, 0x7fffffff, 12345), c.value) << c.name;
    EXPECT_EQ(fn(5, 5, 5, 5), c.value) << c.name;
  }
  auto download = reinterpret_cast<void (*)(long)>(dlsym(lib.handle, "download_firware"));
  ASSERT_NE(download, nullptr);
  // There is no result to compare, so the test only asks that the call comes back.
  download(99);
}

TEST(VarnocExports, HelpersAndCppNamesStayHidden) {
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  // A lookup through a handle also searches the libraries this one depends on, so null means that
  // none of them offers the name either.
  for (const char* name : {"ft_read_node", "ft_write_node", "ft_write_node_int", "PTAPI_LED_WriteSelected",
                           "wifi_grep_lines", "fp_read_latter", "s_wifi_tx_kind", "s_wifi_push_seq",
                           "s_wifi_pull_offset"})
    EXPECT_EQ(dlsym(lib.handle, name), nullptr) << name;
  // The dynamic symbol table is listed, limited to what the library defines itself, so C++ names
  // it merely uses from elsewhere do not count. The path is joined to the command as a string
  // literal.
  FILE* nm = popen("nm -D --defined-only " VARNOC_PATH, "r");
  ASSERT_NE(nm, nullptr);
  char line[512];
  int code = 0;
  while (fgets(line, sizeof line, nm)) {
    std::string l = line;
    ++code;
    // Mangled C++ names begin with _Z, and nm prints the name after a space, so the leading space
    // ties the match to the start of the name.
    EXPECT_EQ(l.find(" _Z"), std::string::npos) << l;
  }
  // The shell starts even when nm cannot be run, so a successful popen proves little; the exit
  // status tells whether the listing worked.
  EXPECT_EQ(pclose(nm), 0);
  // An empty or cut listing would pass the loop without a single check, so a fair number of lines
  // is asked for too.
  EXPECT_GT(code, 50);
}

// The exported table holds the first back-end's exported functions, slot
// by slot, so that a caller of the library reaches the same code.
TEST(VarnocExports, WifiTableHoldsTheFirstBackEnd) {
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  // The lookup gives the address of the table itself, which is then read as a row of plain
  // pointers, one for each operation.
  auto table = static_cast<void* const*>(dlsym(lib.handle, "wifi_driver_handler"));
  ASSERT_NE(table, nullptr);
  // The order here is the order of the slots, and each entry completes a name that starts with
  // atheros_wifi_. An operation inserted in the table shifts all those behind it and has to be
  // inserted at the same place here.
  const char* const ops[] = {"init",    "open",      "close",       "scan_ssid",       "tx_set",
                             "tx_start", "tx_stop",  "rx_set",      "rx_report",       "get_version",
                             "set_mac_address", "pull_file", "push_file"};
  for (int i = 0; i < 13; ++i) {
    // Slot 3, for example, must hold the address that dlsym gives for atheros_wifi_scan_ssid.
    // Comparing addresses rather than results means no operation has to be run.
    EXPECT_EQ(table[i], dlsym(lib.handle, (std::string("atheros_wifi_") + ops[i]).c_str())) << ops[i];
  }
}
