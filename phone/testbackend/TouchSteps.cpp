// Touch panel tests: the driver's diagnostic file (self-test verdict, key
// data, screen data), finger positions from the touch event device, the
// panel's factory reset, interrupt switch and calibration.
#include "BackendLog.h"
#include "Export.h"
#include "NodeIo.h"
#include "NodeOpen.h"

#include <device/Path.h>
#include <device/Shell.h>

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

constexpr char kTouchEvents[] = "/dev/input/event0";
constexpr char kDiag[] = "/sys/android_touch/diag";
constexpr char kDiagRelative[] = "sys/android_touch/diag";
constexpr char kIrqRelative[] = "sys/android_touch/irq";
// One less than the 3000-byte zeroed arrays that the callers below read into, so their last byte
// stays a terminator even when the read fills the limit.
constexpr int kDiagMax = 2999;
constexpr int kKeyDataOffset = 120;
constexpr int kKeyDataLength = 20;

int g_touchFd = -1;
// Set to 1 by the first PTAPI_TP_KeyPress, even if its read fails; later calls then give 0 until
// PTAPI_TP_Reset clears it.
int g_keyPressTaken = 0;

}  // namespace

FT_EXPORT int evt_close(void) {
  if (g_touchFd >= 0) close(g_touchFd);
  g_touchFd = -1;
  return 1;
}

FT_EXPORT int evt_open(void) {
  evt_close();
  g_touchFd = OpenDeviceNoWait(kTouchEvents, O_RDONLY);
  return g_touchFd >= 0 ? 1 : -1;
}

// Needs evt_open first and closes the descriptor at the end, so another run needs evt_open again.
// Each round takes one event of whatever kind, so a finger position that arrives as separate X and
// Y events uses two of the 100 rounds.
FT_EXPORT int touched_ps_test(void) {
  const int rounds = 100;
  if (g_touchFd < 0) {
    printf("%s open failed!", kTouchEvents);
    return 0;
  }
  printf("open %s successfully!\n", kTouchEvents);
  // An event carries one axis; the other is printed as last seen, 0 until its first event.
  int x = 0;
  int y = 0;
  for (int i = 0; i < rounds; ++i) {
    printf("POLLIN begin to read ps :%d", g_touchFd);
    pollfd p = {g_touchFd, POLLIN, 0};
    // A timeout of -1 means no limit: without touches the test waits here.
    poll(&p, 1, -1);
    if (!(p.revents & POLLIN)) {
      printf("polled no message :%d", g_touchFd);
      continue;
    }
    input_event ev;
    memset(&ev, 0, sizeof ev);
    ssize_t n = read(g_touchFd, &ev, sizeof ev);
    if (n <= 0) {
      printf("strlen(event)<=0 :%d", static_cast<int>(n));
    } else if (ev.code == ABS_MT_POSITION_X) {
      x = ev.value;
      printf("x:%d,y:%d", x, y);
    } else if (ev.code == ABS_MT_POSITION_Y) {
      y = ev.value;
      printf("x:%d;y:%d", x, y);
    }
  }
  printf("test touch position exit now :%d", g_touchFd);
  evt_close();
  return 1;
}

FT_EXPORT int touch_matrix_test(void) {
  puts("touch_matrix_test");
  int fd = OpenNoWait(kDiagRelative, O_RDONLY);
  if (fd < 0) {
    printf("%s, open to read faild!\n", kDiagRelative);
    return -1;
  }
  char verdict[10] = {};
  ssize_t n = read(fd, verdict, sizeof verdict);
  if (n <= 0) {
    printf("%s, read failed!\n", kDiagRelative);
    close(fd);
    return -1;
  }
  close(fd);
  return memcmp(verdict, "Test PASS!", sizeof verdict) == 0 ? 0 : -1;
}

FT_EXPORT int get_touchScreen_data(char* buffer) {
  int fd = OpenNoWait(kDiag, O_RDONLY);
  if (fd < 0) {
    FtLogError("open file fail!");
    return 0;
  }
  ssize_t n = read(fd, buffer, kDiagMax);
  FtLogError("read ret = %d\n", static_cast<int>(n));
  // At most what the caller's buffer is known to hold.
  FtLogError("get_touchScreen_data temp = %.*s\n", kDiagMax, buffer);
  close(fd);
  if (n <= 0) {
    FtLogError("read fail\n");
    return 0;
  }
  return 1;
}

FT_EXPORT int PTAPI_TP_KeyPress(char* out) {
  if (g_keyPressTaken == 1) return 0;
  FtLogError("enter PTAPI_TP_KeyPress");
  g_keyPressTaken = 1;
  char data[3000] = {};
  if (get_touchScreen_data(data) != 1) return 0;
  // Copies bytes 120 to 139 without a terminator; out needs 20 bytes, and whatever lies past the
  // end of a short file arrives as zeros.
  memcpy(out, data + kKeyDataOffset, kKeyDataLength);
  FtLogError("PTAPI_TP_KeyPress  kpd = %.*s", kKeyDataLength, out);
  return 1;
}

FT_EXPORT int PTAPI_TP_ScreenData(char* out) {
  FtLogError("enter PTAPI_TP_ScreenData");
  char data[3000] = {};
  if (get_touchScreen_data(data) != 1) return 0;
  // Copies the full 2999 bytes however few were read, so out must hold that many.
  memcpy(out, data, kDiagMax);
  FtLogError("PTAPI_TP_ScreenData sd = %.*s", kDiagMax, out);
  return 1;
}

FT_EXPORT int PTAPI_TP_Reset(void) {
  g_keyPressTaken = 0;
  device::Shell("echo reset > /sys/devices/virtual/ms-touchscreen-msg20xx/device/factory_test");
  return 1;
}

FT_EXPORT int irq_set(int on) {
  int fd = device::Open(kIrqRelative, O_RDWR);
  if (fd < 0) return 0;
  // A switch that refuses the byte has not switched.
  const ssize_t w = write(fd, on ? "1" : "0", 1);
  close(fd);
  return w == 1 ? 1 : 0;
}

FT_EXPORT int enable_irq(void) { return irq_set(1); }
FT_EXPORT int disable_irq(void) { return irq_set(0); }

FT_EXPORT int ft_cit_AdjustTp(void) { return ft_write_node_int("/sys/devices/i2c-0/0-0046/calibration", 1); }
