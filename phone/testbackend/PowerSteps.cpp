// Power-off, restart, and restart into recovery with a full wipe.
#include "Export.h"
#include "NodeIo.h"

#include <device/Path.h>
#include <device/Reboot.h>
#include <device/Shell.h>

#include <fcntl.h>
#include <linux/reboot.h>
#include <unistd.h>

FT_EXPORT int ft_cit_poweroff(void) { return device::Reboot(LINUX_REBOOT_CMD_POWER_OFF); }

FT_EXPORT int ft_cit_restart(void) { return device::Reboot(LINUX_REBOOT_CMD_RESTART); }

FT_EXPORT int ft_cit_recover(void) {
  static const char kCommand[] = "/cache/recovery/command";
  device::Shell("rm /cache/recovery/command");
  device::Shell("mkdir /cache/recovery");
  // Emptied on open, so that no older command outlives this one; readable
  // and writable by the owner alone (recovery runs as root).
  int fd = device::Open(kCommand, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return -1;
  close(fd);
  if (ft_write_node(kCommand, "--format_all\n") != 0) return -1;
  return device::Shell("reboot recovery");
}
