// The PTAPI_LED_ entry points: the keyboard backlight and the three charge
// LEDs stay open between calls, one of them selected for the next level.
// One caller at a time; no locks.
#include "Export.h"
#include "LedNodes.h"

#include <device/Path.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

using namespace led_nodes;

namespace {

// 0 or less: not open.
int fdtp = 0;
int fdred = 0;
int fdgreen = 0;
int fdblue = 0;
int fdops = 0;

bool IsOpen(int fd) { return fd > 0; }

void OpenIfClosed(int& fd, const char* node) {
  if (!IsOpen(fd)) fd = device::Open(node, O_RDWR);
}

void CloseField(int& fd) {
  if (IsOpen(fd)) close(fd);
  fd = 0;
}

// A selection that is not open fails like a write to a closed descriptor,
// without handing the number to write(): 0 would be standard input.
int WriteSelected(const char* text) {
  if (!IsOpen(fdops)) {
    errno = EBADF;
    return -1;
  }
  return static_cast<int>(write(fdops, text, strlen(text)));
}

}  // namespace

FT_EXPORT int PTAPI_LED_Init(void) {
  OpenIfClosed(fdtp, kKeyboard);
  OpenIfClosed(fdred, kChargeRed);
  OpenIfClosed(fdblue, kChargeBlue);
  OpenIfClosed(fdgreen, kChargeGreen);
  fdops = fdtp;
  if (!IsOpen(fdgreen) || !IsOpen(fdred) || !IsOpen(fdblue)) {
    puts("open light error");
    return -1;
  }
  printf("open all light successfully");
  return 1;
}

FT_EXPORT int PTAPI_LED_close(void) {
  CloseField(fdtp);
  CloseField(fdred);
  CloseField(fdblue);
  CloseField(fdgreen);
  fdops = 0;
  return 0;
}

FT_EXPORT int PTAPI_LED_Active(int c) {
  if (fdops > 0) PTAPI_LED_close();
  PTAPI_LED_Init();
  printf("PTAPI_LED_Active,param:%c", c);
  if (c == '0') {
    fdops = fdtp;
    return 1;
  }
  if (c == '1') {
    fdops = fdred;
    return 1;
  }
  return 0;
}

FT_EXPORT int PTAPI_LED_Type(int c) {
  if (fdops == 0) PTAPI_LED_Init();
  if (fdops == fdtp) {
    printf("PTAPI_LED_Type fdops == fdtp :%c\n", c);
    return 0;
  }
  printf("PTAPI_LED_Type :%c\n", c);
  switch (c) {
    case '1': fdops = fdred; puts("fdops = fdred"); return 1;
    case '2': fdops = fdgreen; puts("fdops = fdgreen"); return 1;
    case '3': fdops = fdblue; puts("fdops = fdblue"); return 1;
    default: return 0;
  }
}

FT_EXPORT int PTAPI_LED_Level(int c) {
  if (fdops == 0) PTAPI_LED_Init();
  if (static_cast<unsigned>(c) <= '0') {
    static const char kOff[] = "0\n";
    int r = WriteSelected(kOff);
    printf("write string is %s result is %d fdops is %d", kOff, r, fdops);
    PTAPI_LED_close();
    // Off succeeded only when the LED took the whole text.
    return r == static_cast<int>(sizeof kOff - 1) ? 1 : -1;
  }
  static const char kOn[] = "1\n";
  printf("write string is %s", kOn);
  int r = WriteSelected(kOn);
  printf("write string is %s result is %d fdops is %d", kOn, r, fdops);
  return r;
}
