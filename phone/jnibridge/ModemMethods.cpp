#include "ModemMethods.h"

#include "BridgeLog.h"

#include <device/Path.h>
#include <device/Shell.h>
#include <device/Sleep.h>

#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

namespace modem {

namespace {

constexpr char kStopMux[] = "/system/bin/stop gsm0710d";
constexpr char kStopRil[] = "/system/bin/stop ril-daemon_2th";
constexpr char kStartMux[] = "/system/bin/start gsm0710d";
constexpr char kStartRil[] = "/system/bin/start ril-daemon_2th";

// The channel is a terminal; it must not become this process's
// controlling terminal.
int OpenChannel() { return device::Open(kAtChannel, O_RDWR | O_NONBLOCK | O_NOCTTY); }

// Whatever the modem sent after an earlier exchange had read is dropped
// first, so that the reply read next is this command's.
void Send(int fd, const char* command) {
  if (fd < 0) return;
  tcflush(fd, TCIFLUSH);
  ssize_t n = write(fd, command, strlen(command));
  (void)n;  // the reply, not the write, tells what happened; nobody looks
}

// One USB switch exchange: command, one read at once, the count and the
// first 31 reply bytes to the log, channel closed.
void Exchange(const char* command, const char* countLine, const char* byteLine) {
  int fd = OpenChannel();
  Send(fd, command);
  char reply[1024];
  memset(reply, 0, sizeof reply);
  int n = fd >= 0 ? static_cast<int>(read(fd, reply, sizeof reply)) : -1;
  CitLog(countLine, n);
  for (int i = 0; i < 31; ++i) CitLog(byteLine, reply[i]);
  if (fd >= 0) close(fd);
}

}  // namespace

std::string ReadSoftwareVersion() {
  CitLog("com_merrow_getsprscmversion ENTER");
  int fd = OpenChannel();
  Send(fd, "AT+CGMR\r\n");
  device::SleepMicros(100000);
  char reply[kVersionMax + 1];  // one beyond: a full reply stays terminated
  memset(reply, 0, sizeof reply);
  if (fd >= 0) {
    ssize_t n = read(fd, reply, kVersionMax);
    (void)n;  // a failed read leaves the buffer empty
    close(fd);
  }
  return std::string(reply, strnlen(reply, kVersionMax));
}

void UsbChange(int target) {
  CitLog("com_merrow_usbchange ENTER");
  if (target == 1) {
    CitLog("com_merrow_usbchange");
    device::Shell("echo 1 > /sys/bus/platform/devices/modem_ipc_sp.0/usb_switch");
    Exchange("AT+SUSB=1\r\n", "yyyyy com_merrow_tomodem ret=%d", "yyyyy com_merrow_tomodem %c");
  } else {
    Exchange("AT+SUSB=0\r\n", "yyyyy com_merrow_toap ret=%d", "yyyyy com_merrow_toap %c");
    device::Shell("echo 0 > /sys/bus/platform/devices/modem_ipc_sp.0/usb_switch");
  }
}

void DownloadModeReset(int enter) {
  CitLog("com_merrow_downloadmode ENTER");
  if (enter == 1) {
    CitLog("com_merrow_downloadmode");
    device::Shell(kStopMux);
    device::Shell(kStopRil);
    device::Shell("echo 1 > /sys/bus/platform/devices/modem_ipc_sp.0/download_mode");
  } else {
    device::Shell("echo 0 > /sys/bus/platform/devices/modem_ipc_sp.0/download_mode");
    device::SleepSeconds(2);
    device::Shell(kStartMux);
    device::Shell(kStartRil);
  }
}

void ModemReset(int on) {
  CitLog("com_merrow_modemreset ENTER");
  if (on == 1) {
    CitLog("com_merrow_modemreset");
    device::Shell("echo 1 > /sys/bus/platform/devices/modem_ipc_sp.0/power_on");
    device::SleepSeconds(2);
    device::Shell(kStartMux);
    device::Shell(kStartRil);
  } else {
    device::Shell(kStopMux);
    device::Shell(kStopRil);
    device::Shell("echo 0 > /sys/bus/platform/devices/modem_ipc_sp.0/power_on");
  }
}

}  // namespace modem
