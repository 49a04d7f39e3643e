// The red, yellow and green indicator LEDs and the music LED: the typed
// switch and the battery light with its steady or one-blink mode.
#include "Export.h"
#include "LedNodes.h"
#include "NodeIo.h"

#include <device/Sleep.h>

#include <stdint.h>
#include <stdio.h>

using namespace led_nodes;

// Switches LEDs by writing numbers to their nodes. This function picks a node and value from a
// table by index, while the battery light decodes a colour code and then holds the LED on or
// blinks it once, sleeping in the caller's thread. Both end in ft_write_node_int and keep no state
// between calls.
FT_EXPORT int ft_cit_leds_type(int type) {
  struct Row {
    const char* node;
    int value;
  };
  // The type is the row index: 3 switches yellow off, and 8 writes 2 to the music LED.
  static const Row kRows[] = {
      {kRed, 1},   {kRed, 0},   {kYellow, 1}, {kYellow, 0}, {kGreen, 1},
      {kGreen, 0}, {kMusic, 0}, {kMusic, 1},  {kMusic, 2},  {kMusic, 3},
  };
  if (type < 0 || type >= static_cast<int>(sizeof kRows / sizeof kRows[0])) return -1;
  return ft_write_node_int(kRows[type].node, kRows[type].value);
}

namespace {

// An off code is its on code with the top four bits set: 0xFF00 becomes 0xF000FF00.
enum : uint32_t {
  kRedOn = 0xFF0000,
  kGreenOn = 0xFF00,
  kYellowOn = 0xFF,
  kRedOff = 0xF0FF0000,
  kGreenOff = 0xF000FF00,
  kYellowOff = 0xF00000FF,
};

// Negative durations count as 0 rather than as decades.
unsigned Seconds(int s) { return s < 0 ? 0u : static_cast<unsigned>(s); }

}  // namespace

FT_EXPORT int ft_cit_leds_battery_light(int colour, int mode, int onSeconds, int offSeconds) {
  puts("enter ft_cit_leds_battery_light! ");
  int result = -1;
  const char* led = nullptr;
  // Off codes do not fit a positive int and arrive negative, so they are compared unsigned.
  switch (static_cast<uint32_t>(colour)) {
    case kRedOff: result = ft_write_node_int(kRed, 0); break;
    case kGreenOff: result = ft_write_node_int(kGreen, 0); break;
    case kYellowOff: result = ft_write_node_int(kYellow, 0); break;
    case kRedOn: led = kRed; break;
    case kGreenOn: led = kGreen; break;
    case kYellowOn: led = kYellow; break;
    default: break;
  }
  auto write = [led](int value) { return led ? ft_write_node_int(led, value) : -1; };
  if (mode == 0) {
    result = write(1);
  } else if (mode == 1) {
    int on = write(1);
    // The call blocks for both durations: 2 on and 3 off take about five seconds.
    device::SleepSeconds(Seconds(onSeconds));
    int off = write(0);
    result = on + off;
    device::SleepSeconds(Seconds(offSeconds));
  }
  return result < 0 ? -1 : 0;
}
