// Vibrator through the platform's vibrator functions, its level node, and
// the battery charging switch.
#include "BackendLog.h"
#include "Export.h"
#include "LedNodes.h"
#include "NodeIo.h"
#include "NodeOpen.h"

#include <hardware_legacy/vibrator.h>

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

using namespace led_nodes;

FT_EXPORT int ft_cit_vibration_start(void) {
  FtLogError("##############33open ft_cit_vibration_start !\n ");
  return vibrator_on(0x0FFFFFFF);  // in effect until stopped
}

FT_EXPORT int ft_cit_vibration_stop(void) { return vibrator_off(); }

FT_EXPORT int ft_set_vibrator_level(int level) { return ft_write_node_int(kVibratorLevel, level); }

FT_EXPORT int ft_cit_disable_charge(int on) {
  int fd = OpenNoWait(kChargeSwitcher, O_WRONLY);
  if (fd < 0) {
    FtLogError("Could not open '%s'", kChargeSwitcher);
    return -1;
  }
  char text[32];
  snprintf(text, sizeof text, "%d", on ? 1 : 0);
  size_t len = strlen(text);
  bool written = write(fd, text, len) == static_cast<ssize_t>(len);
  close(fd);
  // A switch that did not take the value is a failed step.
  return written ? 0 : -1;
}
