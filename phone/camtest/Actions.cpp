#include "Actions.h"

#include <stdio.h>

#include "ConsoleState.h"
#include "Controls.h"
#include "MenuChoice.h"
#include "Snapshots.h"

namespace {

// The main image's format and layout code; the thumbnail is NV21, two-plane
// 4:2:0.
int YuvSnapshot(uint32_t main_format, int main_layout) {
  console_settings.main_format = main_format;
  console_settings.main_layout = main_layout;
  console_settings.thumbnail_format = V4L2_PIX_FMT_NV21;
  console_settings.thumbnail_layout = CAMERA_LAYOUT_420_TWO_PLANES;
  return yuv_snapshot();
}

}  // namespace

// Keep this list in step with the snapshot cases of perform_action: one left out here would count
// as a plain control.
bool is_snapshot_action(int action) {
  return action == kActionYuvSnapshot || action == kActionRawSnapshot || action == kActionYuv422Snapshot ||
         action == kActionInlineSnapshot;
}

int perform_action(int action, int value) {
  switch (action) {
    case kActionWhiteBalance: return set_white_balance(value);
    case kActionExposureMetering: return set_exposure_metering(value);
    case kActionGetControlValue: return get_control_value(value);
    case kActionAutoFrameRate: return toggle_auto_frame_rate();
    case kActionIso: return set_iso(value);
    case kActionBrightnessUp:
      printf("Increase brightness");
      return brightness_up();
    case kActionBrightnessDown:
      printf("Decrease brightness");
      return brightness_down();
    case kActionContrastUp: return contrast_up();
    case kActionContrastDown: return contrast_down();
    case kActionEvUp: return ev_up();
    case kActionEvDown: return ev_down();
    case kActionSaturationUp: return saturation_up();
    case kActionSaturationDown: return saturation_down();
    case kActionZoom: return set_zoom(value);
    case kActionSharpnessUp: return sharpness_up();
    case kActionSharpnessDown: return sharpness_down();
    case kActionYuvSnapshot: return YuvSnapshot(V4L2_PIX_FMT_NV21, CAMERA_LAYOUT_420_TWO_PLANES);
    case kActionAntiFlicker: return next_anti_flicker();
    case kActionSpecialEffect: return next_special_effect();
    case kActionHjr: return toggle_hjr();
    case kActionLumaOn: return luma_adaptation_on();
    case kActionLumaOff: return luma_adaptation_off();
    case kActionAutoFocus: return start_auto_focus();
    case kActionBestshot: return set_bestshot_mode(value);
    case kActionBacklightOn: return set_backlight_detection(1);
    case kActionBacklightOff: return set_backlight_detection(0);
    case kActionSnowOn: return set_snow_detection(1);
    case kActionSnowOff: return set_snow_detection(0);
    case kActionRawSnapshot: return raw_snapshot();
    case kActionStrobeFlash: return next_strobe_flash();
    case kActionLedMode: return next_led_mode();
    case kActionYuv422Snapshot: return YuvSnapshot(V4L2_PIX_FMT_NV61, CAMERA_LAYOUT_422_TWO_PLANES_ALT);
    case kActionInlineSnapshot: return inline_snapshot();
    case kActionHdr: return set_hdr_mode(value);
    default: return -1;
  }
}
