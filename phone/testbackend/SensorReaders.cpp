// Sensor, NAND maker, headset and battery identifier steps: each is one
// read (sometimes after one switch write) of a kernel file.
#include "BackendLog.h"
#include "Export.h"
#include "NodeIo.h"

#include <stdio.h>

namespace {
// A reading of its own, of which only the count is kept.
int CountOf(const char* path) {
  // Larger than the 128 bytes ft_read_node may store.
  char buffer[256] = {};
  return ft_read_node(path, buffer);
}
}  // namespace

// The caller's buffer needs room for 128 bytes. The text arrives without a terminator, so the
// returned count is what tells where it ends.
FT_EXPORT int ft_cit_psensor_get_2cm(char* buffer) { return ft_read_node("/sys/class/input/input5/ps_data", buffer); }
// The same function under a second name.
FT_EXPORT int ft_cit_psensor_get_4cm(char* buffer) __attribute__((alias("ft_cit_psensor_get_2cm")));

FT_EXPORT int ft_cit_nand_maker(char* buffer) { return ft_read_node("/sys/class/nandtype/zelqonand/nandmaker", buffer); }
FT_EXPORT int ft_cit_detect_headset(char* buffer) { return ft_read_node("/sys/class/switch/h2w/state", buffer); }
FT_EXPORT int ft_cit_ecompass_test(char* buffer) { return ft_read_node("/data/test_compass", buffer); }

FT_EXPORT int ft_cit_mv36_lightsensor_get_value(char* buffer) {
  return ft_read_node("/sys/class/input/input4/als_data", buffer);
}

FT_EXPORT int ft_cit_mv36_proximitysensor_get_value(char* buffer) {
  // The sensor is switched on before the read. The result of this write is ignored: if it fails,
  // the read is still tried and alone decides what the caller gets.
  ft_write_node_int("/sys/class/input/input5/enable_ps", 1);
  return ft_read_node("/sys/class/input/input5/ps_data", buffer);
}

FT_EXPORT int ft_cit_mv37_gsensor_test_start(char* buffer) {
  FtLogError("##############33ft_cit_mv37_gsensor_test_start !\n ");
  // The same file starts the test and gives its answer, so the write must come before the read.
  ft_write_node_int("/sys/class/input/input2/selftest", 1);
  return ft_read_node("/sys/class/input/input2/selftest", buffer);
}

FT_EXPORT int ft_cit_ecompass_test_start(char* buffer) {
  puts("[ovrel]ft_cit_ecompass_auto_test");
  ft_write_node_int("/sys/class/input/input3/test", 1);
  return ft_read_node("/sys/class/input/input3/test", buffer);
}

// Returns the number of bytes read, not the distance: a node holding "57" and a newline gives 3,
// and a failed or empty read gives -1. The two steps below work alike.
FT_EXPORT int ft_cit_proximitysensor_get_value(void) { return CountOf("/sys/class/proximity/apds9120/distance"); }
FT_EXPORT int ft_cit_lightsensor_get_value(void) { return CountOf("/sys/class/sensors/sensor1/lightness"); }
FT_EXPORT int ft_cit_gsensor_get_value(void) { return CountOf("/sys/class/lightsensor/apds9005/lux"); }

// Only switches the sensor on, giving 0 or -1 for the write; the value itself is read by
// ft_cit_mv36_lightsensor_get_value.
FT_EXPORT int ft_cit_mv37_lightsensor_test_start(void) {
  return ft_write_node_int("/sys/class/input/input4/enable_als", 1);
}
FT_EXPORT int ft_cit_mv37_lightsensor_test_end(void) {
  return ft_write_node_int("/sys/class/input/input4/enable_als", 0);
}

FT_EXPORT int ft_get_battery_id(char* buffer) {
  int count = ft_read_node("/sys/class/power_supply/battery/manufacturer", buffer);
  // An empty node is reported as -1 too, so the text is then "error:-1". Unlike a successful
  // reading, this text is terminated.
  if (count <= 0) snprintf(buffer, 128, "error:%d", count);
  return count;
}
