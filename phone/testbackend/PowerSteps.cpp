// Power-off, restart, and restart into recovery with a full wipe.
#include "Export.h"
#include "NodeIo.h"
#include "NodeOpen.h"

#include <device/Reboot.h>
#include <device/Shell.h>
#include <device/Sync.h>

#include <fcntl.h>
#include <linux/reboot.h>
#include <sys/stat.h>
#include <unistd.h>

// Data not yet written (the recovery command just written, the test
// application's own files) reaches the disks before the power goes.
FT_EXPORT int ft_cit_poweroff(void) {
  device::Sync();
  return device::Reboot(LINUX_REBOOT_CMD_POWER_OFF);
}

FT_EXPORT int ft_cit_restart(void) {
  device::Sync();
  return device::Reboot(LINUX_REBOOT_CMD_RESTART);
}

FT_EXPORT int ft_cit_recover(void) {
  static const char kCommand[] = "/cache/recovery/command";
  device::Shell("rm /cache/recovery/command");
  device::Shell("mkdir /cache/recovery");
  // Emptied on open, so that no older command outlives this one; readable
  // and writable by the owner alone (recovery runs as root), also when the
  // rm above failed and an older file kept its mode; a link in its place
  // is not followed, and a FIFO left there is not waited on. The command
  // goes through this very descriptor: a second open by name would follow
  // a link put there in between.
  int fd = OpenNoWait(kCommand, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  // The command counts once it is on the storage: sync() below cannot tell
  // that its write-back failed, the file's own flush can.
  bool written = fchmod(fd, 0600) == 0 && WriteNodeText(fd, kCommand, "--format_all\n") == 0 &&
                 device::Fsync(fd) == 0;
  if (close(fd) != 0) written = false;
  if (!written) return -1;
  device::Sync();
  return device::Shell("reboot recovery");
}
