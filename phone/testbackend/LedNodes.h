// sysfs files of the lights, the vibrator level and the charge switch.
#pragma once

namespace led_nodes {
inline constexpr char kBacklight[] = "/sys/class/leds/lcd-backlight/brightness";
// Written 1 when ft_cit_leds_bg_light is given 0 and 0 for any other value, so the framebuffer is
// blanked together with a dark backlight.
inline constexpr char kFbBlank[] = "/sys/devices/virtual/graphics/fb0/blank";
// Reached in two ways: the light steps open it anew for each write, while PTAPI_LED_Init keeps a
// descriptor on it until PTAPI_LED_close.
inline constexpr char kKeyboard[] = "/sys/class/leds/keyboard-backlight/brightness";
inline constexpr char kTorch[] = "/sys/class/leds/torch-led/brightness";
inline constexpr char kButton[] = "/sys/class/leds/button-backlight/brightness";
// ft_cit_leds_music uses the file without its leading slash.
inline constexpr char kMusicRelative[] = "sys/class/leds/music-led/brightness";
inline constexpr char kMusic[] = "/sys/class/leds/music-led/brightness";
inline constexpr char kRed[] = "/sys/class/leds/red-led/brightness";
inline constexpr char kYellow[] = "/sys/class/leds/yellow-led/brightness";
inline constexpr char kGreen[] = "/sys/class/leds/green-led/brightness";
// The three charge nodes must all open for PTAPI_LED_Init to return 1; PTAPI_LED_Type then selects
// red, green or blue by '1', '2' or '3'.
inline constexpr char kChargeRed[] = "/sys/class/leds/charge-red-led/brightness";
inline constexpr char kChargeGreen[] = "/sys/class/leds/charge-green-led/brightness";
inline constexpr char kChargeBlue[] = "/sys/class/leds/charge-blue-led/brightness";
inline constexpr char kVibratorLevel[] = "/sys/pmic_vib_level/level";
inline constexpr char kChargeSwitcher[] = "/sys/class/power_supply/battery/chg_switcher";
}  // namespace led_nodes
