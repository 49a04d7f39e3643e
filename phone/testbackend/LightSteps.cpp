// Backlight, keyboard, torch, keypad and music lights: one value to one
// node each, through ft_write_node_int.
#include "BackendLog.h"
#include "Export.h"
#include "LedNodes.h"
#include "NodeIo.h"

using namespace led_nodes;

FT_EXPORT int ft_cit_leds_bg_light(int value) {
  FtLogError("ft_cit_leds_bg_light val=%d \n", value);
  int result = ft_write_node_int(kBacklight, value);
  // The blanking follows the backlight; the step's result is the backlight's.
  ft_write_node_int(kFbBlank, value == 0 ? 1 : 0);
  return result;
}

// Level 0 is the brightest step, not off: it writes 255, while 1 to 9 write 26 * level, so 1 gives
// 26, 5 gives 130 and 9 gives 234. Any other level returns -1 with nothing written. The
// framebuffer blanking stays as it was, unlike in ft_cit_leds_bg_light.
FT_EXPORT int ft_cit_leds_turn_bg_light_on(int level) {
  FtLogError("ft_cit_leds_turn_bg_light_on val=%d \n", level);
  if (level == 0) return ft_write_node_int(kBacklight, 255);
  if (level >= 1 && level <= 9) return ft_write_node_int(kBacklight, 26 * level);
  return -1;
}

// Writes the backlight alone; the framebuffer is not blanked here.
FT_EXPORT int ft_cit_leds_turn_bg_light_off(void) { return ft_write_node_int(kBacklight, 0); }

FT_EXPORT int ft_cit_leds_kb_light(int value) { return ft_write_node_int(kKeyboard, value); }
FT_EXPORT int ft_cit_leds_turn_kb_light_on(void) { return ft_write_node_int(kKeyboard, 48); }
FT_EXPORT int ft_cit_leds_turn_kb_light_off(void) { return ft_write_node_int(kKeyboard, 0); }

FT_EXPORT int ft_cit_leds_turn_flash_light_on(void) { return ft_write_node_int(kTorch, 255); }
FT_EXPORT int ft_cit_leds_turn_flash_light_off(void) { return ft_write_node_int(kTorch, 0); }
// A switch, not a brightness: 1, 40 and -1 all write 255, and only 0 turns the torch off.
FT_EXPORT int ft_cit_leds_flash_light(int on) {
  return on ? ft_cit_leds_turn_flash_light_on() : ft_cit_leds_turn_flash_light_off();
}

FT_EXPORT int ft_cit_leds_keypad_on(void) { return ft_write_node_int(kButton, 1); }
FT_EXPORT int ft_cit_leds_keypad_off(void) { return ft_write_node_int(kButton, 0); }

FT_EXPORT int ft_cit_leds_music(int value) { return ft_write_node_int(kMusicRelative, value); }
