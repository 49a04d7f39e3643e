// The keypad polling layer: opens the input devices whose name marks them
// as the phone's keypad or handset keys and reads events from them.
#include "Export.h"
#include "NodeOpen.h"

#include <device/Path.h>

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {
constexpr int kMaxDevices = 4;
pollfd g_devices[kMaxDevices];
int g_count = 0;
}  // namespace

FT_EXPORT int ev_init(void) {
  for (int i = 0; i < 5 && g_count < kMaxDevices; ++i) {
    char path[64];
    snprintf(path, sizeof path, "/sys/class/input/input%d/name", i);
    puts(path);
    int fd = OpenNoWait(path, O_RDONLY);
    if (fd < 0) {
      printf("open %s file failed!\n", path);
      continue;
    }
    char name[17] = {};
    ssize_t n = read(fd, name, 16);
    (void)n;
    close(fd);
    if (strncmp(name, "surf_keypad", 11) != 0 && strncmp(name, "7k_handset", 10) != 0) {
      printf("%s not surf-keypad/7k_handset input devices!\n", name);
      continue;
    }
    snprintf(path, sizeof path, "/dev/input/event%d", i);
    printf("%s\n\n", path);
    fd = device::Open(path, O_RDWR);
    if (fd < 0) {
      printf("open %s file failed!\n", path);
      continue;
    }
    g_devices[g_count].fd = fd;
    g_devices[g_count].events = POLLIN;
    g_devices[g_count].revents = 0;
    ++g_count;
  }
  printf("ev_count = %d\n", g_count);
  return g_count > 0 ? 0 : -1;
}

FT_EXPORT int ev_get(input_event* event, unsigned dont_wait) {
  if (g_count == 0) return -1;
  for (;;) {
    int n = poll(g_devices, g_count, dont_wait ? 0 : -1);
    puts("\nGet a Key event!");
    if (n > 0) {
      for (int i = 0; i < g_count; ++i) {
        if (!(g_devices[i].revents & POLLIN)) continue;
        if (read(g_devices[i].fd, event, sizeof *event) == static_cast<ssize_t>(sizeof *event)) return 0;
      }
    }
    if (dont_wait) return -1;
  }
}

FT_EXPORT void ev_exit(void) {
  while (g_count > 0) close(g_devices[--g_count].fd);
}
