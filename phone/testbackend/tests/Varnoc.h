/*
 * Declares by hand the exported test steps and the display colours, so that tests reach them by
 * symbol as an outside caller does. All have C linkage, which leaves parameter types out of the
 * symbol: a declaration that drifts from its definition still links and then passes wrong
 * arguments. Success is not signalled alike throughout: touch_matrix_test gives 0 for a pass,
 * while evt_open and irq_set give 1.
 */
#pragma once

// The exported steps under test, as a caller of the backend declares them.
extern "C" {
int ft_cit_leds_bg_light(int value);
int ft_cit_leds_turn_bg_light_on(int level);
int ft_cit_leds_turn_bg_light_off(void);
int ft_cit_leds_kb_light(int value);
int ft_cit_leds_turn_kb_light_on(void);
int ft_cit_leds_turn_kb_light_off(void);
int ft_cit_leds_flash_light(int on);
int ft_cit_leds_turn_flash_light_on(void);
int ft_cit_leds_turn_flash_light_off(void);
int ft_cit_leds_keypad_on(void);
int ft_cit_leds_keypad_off(void);
int ft_cit_leds_music(int value);
int ft_cit_leds_type(int type);
int ft_cit_leds_battery_light(int colour, int mode, int onSeconds, int offSeconds);
int PTAPI_LED_Init(void);
int PTAPI_LED_Active(int c);
int PTAPI_LED_Type(int c);
int PTAPI_LED_Level(int c);
int PTAPI_LED_close(void);
// Asks for 0x0FFFFFFF milliseconds, about three days, so in practice the motor runs until
// ft_cit_vibration_stop.
int ft_cit_vibration_start(void);
int ft_cit_vibration_stop(void);
int ft_set_vibrator_level(int level);
// A non-zero value writes "1", zero writes "0"; the result is 0 only when the whole text was
// taken, else -1.
int ft_cit_disable_charge(int on);
}

// Audio.
extern "C" {
int ft_cit_audio_dev(void);
// The audio tests expect the mode to pick the last two numbers: 1 gives "0 6", 2 gives "6 6", 3
// gives "3 6" and the other modes tried give "-1 -1", with value in front.
int ft_cit_audio_loop(int value, int mode);
// By the audio tests, start 1 accepts types 4 and 6, and start 0 returns -1 for each type tried.
int ft_cit_audio_loop_gsm(int start, int type);
int ft_cit_start_ring(void);
int ft_cit_stop_ring(void);
}

// Display.
#include <stdint.h>
extern "C" {
int gr_init(void);
void gr_exit(void);
int gr_fb_width(void);
int gr_fb_height(void);
uint32_t rgb565torgba8888(uint16_t colour);
int fb_test(int type, int width, int height);
void clear_screen(int width, int height, uint16_t* page);
void draw_color(int width, int height, uint16_t colour, uint16_t* page);
void draw_grid(int width, int height, uint16_t* page);
void draw_black_margin(int width, int height, uint16_t* page);
void draw_grayscale(int width, int height, uint16_t* page);
void draw_rgb_row(int width, int height, uint16_t* page);
void draw_white_black(int width, int height, uint16_t* page);
void draw_zebra_v(int width, int height, uint16_t* page);
void draw_zebra_h(int width, int height, uint16_t* page);
void draw_white_margin(int width, int height, uint16_t* page);
void draw_flicker(int width, int height, uint16_t* page);
extern uint16_t red, green, blue, white, black;
int ft_cit_disp_on(void);
int ft_cit_disp_off(void);
int ft_cit_disp_black(void);
int ft_cit_disp_white(void);
int ft_cit_disp_red(void);
int ft_cit_disp_green(void);
int ft_cit_disp_blue(void);
int ft_cit_disp_zebra_h(void);
int ft_cit_disp_zebra_v(void);
int ft_cit_disp_black_margin(void);
int ft_cit_disp_white_margin(void);
int ft_cit_disp_flicker(void);
int ft_cit_disp_grayscale(void);
int ft_cit_disp_rgb_row(void);
int ft_cit_disp_white_black(void);
}

// Keys and touch.
struct input_event;
extern "C" {
int ft_cit_key_get_value(int* result);
int ft_cit_headset_key_get_value(int* result);
void ft_cit_key_thread(int* result);
void ft_cit_headset_key_thread(int* result);
int evt_open(void);
int evt_close(void);
// Needs a successful evt_open before it, else it returns 0 at once.
int touched_ps_test(void);
int touch_matrix_test(void);
int get_touchScreen_data(char* buffer);
// Writes 20 bytes without a terminator, and only once until PTAPI_TP_Reset is called.
int PTAPI_TP_KeyPress(char* out);
// Writes 2999 bytes whatever the length of the file, so a smaller array would be overrun.
int PTAPI_TP_ScreenData(char* out);
int PTAPI_TP_Reset(void);
int irq_set(int on);
int enable_irq(void);
int disable_irq(void);
int ft_cit_AdjustTp(void);
int ev_init(void);
int ev_get(struct input_event* event, unsigned dont_wait);
void ev_exit(void);
}

// Sensors, storage, clock and power.
struct rtc_time;
extern "C" {
int ft_cit_psensor_get_2cm(char* buffer);
int ft_cit_psensor_get_4cm(char* buffer);
int ft_cit_nand_maker(char* buffer);
int ft_cit_detect_headset(char* buffer);
int ft_cit_ecompass_test(char* buffer);
int ft_cit_mv36_lightsensor_get_value(char* buffer);
int ft_cit_mv36_proximitysensor_get_value(char* buffer);
int ft_cit_mv37_gsensor_test_start(char* buffer);
int ft_cit_ecompass_test_start(char* buffer);
int ft_cit_proximitysensor_get_value(void);
int ft_cit_lightsensor_get_value(void);
int ft_cit_gsensor_get_value(void);
int ft_cit_mv37_lightsensor_test_start(void);
int ft_cit_mv37_lightsensor_test_end(void);
int ft_get_battery_id(char* buffer);
int ft_cit_sd_get_status(char* out);
int ft_cit_mmc_detect(void);
int ft_cit_mmc_test(void);
int memory_test(int size);
int ft_cit_mem_test(int size);
int rtc_open(const char* path);
int rtc_close(int fd);
// Only pointers pass through here, so the forward declaration above is enough; a test that fills
// an rtc_time must include its definition.
int rtc_set_time(int fd, struct rtc_time* time);
int rtc_get_time(int fd, struct rtc_time* time);
int ft_cit_rtc_set(struct rtc_time* time);
int ft_cit_rtc_get(struct rtc_time* time);
int ft_cit_fill_rtc(struct rtc_time* out, int days, int seconds);
int ft_cit_poweroff(void);
int ft_cit_restart(void);
int ft_cit_recover(void);
}

// SIM and card slot.
extern "C" {
int ft_cit_sprsimcard_detect(void);
int ft_cit_sprsimcard_test(void);
int ft_cit_cardslot_exchange_off(void);
int ft_cit_cardslot_exchange_on(void);
}
