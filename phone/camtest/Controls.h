// The camera controls: standard V4L2 controls, the driver's private
// controls and commands. Requests go to the preview stream's descriptor;
// the smooth zoom waits for the driver's event on the device descriptor.
#pragma once

#include <linux/videodev2.h>
#include <stdint.h>

// Levels and states, for the life of the program.
struct ControlLevels {
  int brightness = 3;
  int contrast = 5;
  int saturation = 5;
  int ev = 0;
  int sharpness = 10;
  int zoom = 0;
  int anti_flicker = 0;
  int special_effect = 0;
  uint8_t hjr = 0;
  int strobe_flash = 0;
  int led_mode = 0;
};
extern ControlLevels control_levels;

// Ranges (minimum, maximum, step), set up after each preview start.
extern v4l2_queryctrl zoom_range;
extern v4l2_queryctrl sharpness_range;
// Shared with the library's display thread; refreshed by the smooth zoom.
extern v4l2_crop crop_record;
extern v4l2_cropcap cropcap_record;

int init_control_ranges();

// VIDIOC_S_CTRL of private control 13 with a command record (timeout
// 1000 ms, status and descriptor 0) carrying the payload.
int camera_command(int fd, int type, int length, void* payload);
// The same record through a chosen control with a descriptor field.
int send_camera_command(int fd, uint32_t control, int type, int length, void* payload, int descriptor);

// One control request on the preview stream, or on another descriptor;
// its result.
int set_control(uint32_t id, int32_t value);
int set_control_on(int fd, uint32_t id, int32_t value);

int brightness_up();
int brightness_down();
int contrast_up();
int contrast_down();
int ev_up();
int ev_down();
int saturation_up();
int saturation_down();
int start_auto_focus();
int sharpness_up();
int sharpness_down();

int set_white_balance(int value);
int set_exposure_metering(int value);
int set_iso(int value);
int get_control_value(int value);
int toggle_auto_frame_rate();
int next_anti_flicker();
int next_special_effect();
int toggle_hjr();
int next_strobe_flash();
int next_led_mode();
int luma_adaptation_on();
int luma_adaptation_off();
int set_bestshot_mode(int value);
int set_backlight_detection(int on);
int set_snow_detection(int on);
int set_hdr_mode(int value);

int set_zoom(int value);
// The zoom menu's reading of the current zoom: 0, or -1 after printing
// the failure.
int read_current_zoom();
