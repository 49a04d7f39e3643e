// The keypad polling layer: opens the input devices whose name marks them
// as the phone's keypad or handset keys and reads events from them.
#include "Export.h"
#include "NodeOpen.h"

#include <device/Path.h>

#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

namespace {
constexpr int kMaxDevices = 4;
pollfd g_devices[kMaxDevices];
int g_count = 0;

// Whether a device that gave no whole event can never give one again:
// `got` is what its read gave (-1 with `err`), or -1 with `err` 0 when it
// was not readable.
bool Gone(short revents, ssize_t got, int err) {
  if (got == 0) return true;   // its end
  if (got > 0) return false;   // part of an event; the rest may follow
  const bool nothingYet = err == 0 || err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
  return !nothingYet || (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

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
  // This wait's own copy of the table: a device that is gone leaves the
  // wait (poll passes over a negative descriptor), and the table keeps it
  // until ev_exit.
  pollfd waiting[kMaxDevices];
  std::copy(g_devices, g_devices + g_count, waiting);
  int left = g_count;
  for (;;) {
    const int n = poll(waiting, static_cast<nfds_t>(g_count), dont_wait ? 0 : -1);
    const int pollErr = errno;
    puts("\nGet a Key event!");
    if (n < 0 && pollErr != EINTR) return -1;  // a wait that cannot be made is no wait
    for (int i = 0; n > 0 && i < g_count; ++i) {
      const short revents = waiting[i].revents;
      if (waiting[i].fd < 0 || revents == 0) continue;
      ssize_t got = -1;
      int err = 0;
      if (revents & POLLIN) {
        got = read(waiting[i].fd, event, sizeof *event);
        if (got == static_cast<ssize_t>(sizeof *event)) return 0;
        if (got < 0) err = errno;
      }
      if (Gone(revents, got, err)) {
        waiting[i].fd = -1;
        --left;
      }
    }
    if (dont_wait || left == 0) return -1;
  }
}

FT_EXPORT void ev_exit(void) {
  while (g_count > 0) close(g_devices[--g_count].fd);
}
