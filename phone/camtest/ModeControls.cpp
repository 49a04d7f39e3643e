// Controls set from a menu choice or stepped through a cycle of states.
#include <camrecords/CameraRecords.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "ConsoleState.h"
#include "Controls.h"
#include "MenuTables.h"
#include "Streams.h"

namespace {
const int kInvalid = -EINVAL;
}

int set_white_balance(int value) {
  static const int32_t kTemperatures[] = {6500, 2800, 4200};  // daylight, incandescent, fluorescent
  if (value == 1 || value == 2) return set_control(V4L2_CID_AUTO_WHITE_BALANCE, value == 1 ? 1 : 0);
  if (value >= 3 && value <= 5) return set_control(V4L2_CID_WHITE_BALANCE_TEMPERATURE, kTemperatures[value - 3]);
  return kInvalid;
}

int set_exposure_metering(int value) { return set_control(CAMERA_CID_EXP_METERING, value - 1); }
int set_iso(int value) { return set_control(CAMERA_CID_ISO, value - 1); }

// Up to the maximum only, down to the minimum only: before the first range
// set-up (all zero) a step up gives 0 and a step down changes nothing.
int sharpness_up() {
  int& level = control_levels.sharpness;
  level += sharpness_range.step;
  if (level > sharpness_range.maximum) level = sharpness_range.maximum;
  return set_control(V4L2_CID_SHARPNESS, level);
}

int sharpness_down() {
  int& level = control_levels.sharpness;
  level -= sharpness_range.step;
  if (level < sharpness_range.minimum) level = sharpness_range.minimum;
  return set_control(V4L2_CID_SHARPNESS, level);
}

// Off, then 50 Hz (sent as 2), then 60 Hz (sent as 1), then off again.
int next_anti_flicker() {
  int& state = control_levels.anti_flicker;
  if (state == 0) {
    printf("Set anti flicking 50Hz");
    state = 2;
  } else if (state == 2) {
    printf("Set anti flicking 60Hz");
    state = 1;
  } else {
    printf("Turn off anti flicking");
    state = 0;
  }
  return set_control(V4L2_CID_POWER_LINE_FREQUENCY, state);
}

int next_special_effect() {
  int& effect = control_levels.special_effect;
  if (++effect >= 12) effect = 0;
  return set_control(CAMERA_CID_EFFECT, effect);
}

// The ISO follows the HJR: deblur with it on, auto with it off.
int toggle_hjr() {
  uint8_t& hjr = control_levels.hjr;
  hjr = hjr == 0 ? 1 : 0;
  set_control(CAMERA_CID_HJR, hjr);
  return set_control(CAMERA_CID_ISO, hjr);
}

int next_strobe_flash() {
  int& mode = control_levels.strobe_flash;
  if (++mode >= 3) mode = 0;
  return set_control(CAMERA_CID_STROBE_FLASH, mode);
}

int next_led_mode() {
  int& mode = control_levels.led_mode;
  if (++mode > 3) mode = 0;
  return set_control(CAMERA_CID_LED_MODE, mode);
}

int luma_adaptation_on() {
  fflush(stdout);
  fprintf(stderr, "Enabling Luma Adaptation\n");
  return set_control(CAMERA_CID_LUMA_ADAPTATION, 1);
}

int luma_adaptation_off() {
  fflush(stdout);
  fprintf(stderr, "Disabling Luma Adaptation\n");
  return set_control(CAMERA_CID_LUMA_ADAPTATION, 0);
}

// The driver gets the mode number the best-shot table pairs with the entry.
int set_bestshot_mode(int value) {
  if (value < 1 || value > 18) return kInvalid;
  return set_control(CAMERA_CID_BESTSHOT_MODE, kBestshotModes[value - 1].mode);
}

int set_backlight_detection(int on) { return set_control(CAMERA_CID_BL_DETECTION, on ? 1 : 0); }
int set_snow_detection(int on) { return set_control(CAMERA_CID_SNOW_DETECTION, on ? 1 : 0); }

// Word 4 of the HDR record is also the buffer count of the next YUV
// snapshot's main image and thumbnail.
int set_hdr_mode(int value) {
  static const uint32_t kWords[3][4] = {{1, 1, 3, 2}, {0, 0, 1, 1}, {2, 0, 3, 3}};
  if (value < 1 || value > 3) return kInvalid;
  HdrRecord hdr{};
  memcpy(hdr.word, kWords[value - 1], sizeof hdr.word);
  console_settings.main_buffer_count = static_cast<int>(hdr.word[3]);
  console_settings.thumbnail_buffer_count = static_cast<int>(hdr.word[3]);
  camera_command(stream_state.preview_fd, CAMERA_COMMAND_HDR, sizeof hdr, &hdr);
  return 0;
}
