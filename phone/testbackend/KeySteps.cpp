// Key and headset-key tests: one reader thread per call blocks on its input
// device and stores the key code into the caller's integer; the test looks
// at it once a second for five seconds and stops the reader through the
// call's own stop pipe before it returns.
#include "Export.h"
#include "NodeOpen.h"

#include <device/Pipe.h>
#include <device/Poll.h>
#include <device/Sleep.h>
#include <device/Thread.h>

#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

constexpr char kKeyDevice[] = "/dev/input/event1";
constexpr char kHeadsetDevice[] = "/dev/input/event6";

void Store(int* result, int value) { __atomic_store_n(result, value, __ATOMIC_SEQ_CST); }
int Load(const int* result) { return __atomic_load_n(result, __ATOMIC_SEQ_CST); }

// The reader's device, or -1 once the reader has stored its failure. The
// open itself cannot wait: only the waits below watch the stop pipe.
int OpenDevice(const char* path, int* result) {
  int fd = OpenDeviceNoWait(path, O_RDONLY);
  if (fd < 0) Store(result, 0);
  return fd;
}

// Waits for the device, or for the stop pipe when there is one, and reads
// one event. Sets *stopped when the stop came first. A wait that fails
// fails the read: a read without the wait could block past the stop.
ssize_t ReadEvent(int fd, int stopFd, input_event* ev, bool* stopped) {
  memset(ev, 0, sizeof *ev);
  if (stopFd >= 0) {
    for (;;) {
      pollfd p[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
      int n = device::Poll(p, 2, -1);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      if (p[1].revents != 0) {
        *stopped = true;
        return -1;
      }
      break;
    }
  }
  return read(fd, ev, sizeof *ev);
}

// Reads one event for a reader: false when the reader must end (stopped,
// or the read failed, which stores 0 after printing `failure`).
bool NextEvent(int fd, int stopFd, int* result, const char* failure, input_event* ev, ssize_t* count) {
  bool stopped = false;
  *count = ReadEvent(fd, stopFd, ev, &stopped);
  if (stopped) return false;
  if (*count <= 0) {
    puts(failure);
    Store(result, 0);
    return false;
  }
  return true;
}

void KeyReader(int* result, int stopFd) {
  int fd = OpenDevice(kKeyDevice, result);
  if (fd < 0) return;
  input_event ev;
  ssize_t n = 0;
  if (!NextEvent(fd, stopFd, result, "read_press error", &ev, &n)) return (void)close(fd);
  const int press = n == static_cast<ssize_t>(sizeof ev) ? ev.code : -1;
  if (!NextEvent(fd, stopFd, result, "read_release error", &ev, &n) ||
      !NextEvent(fd, stopFd, result, "read_release error", &ev, &n))
    return (void)close(fd);
  const int release = ev.code;
  printf("*val=%d, code=%d, ev.code=%d,ev.value=%d\n", Load(result), press, release, ev.value);
  if (press == release) {
    Store(result, release);
    puts("code == ev.code success");
  } else if (press == 0x210 && release == 0x2fe) {
    // The same key reported under two codes: press 0x210/0x2fe, release 0x2fe/0x210.
    input_event fourth;
    if (!NextEvent(fd, stopFd, result, "read_press error", &fourth, &n) ||
        !NextEvent(fd, stopFd, result, "read_release error", &ev, &n))
      return (void)close(fd);
    if (fourth.code == 0x2fe && ev.code == 0x210) Store(result, 0x2fe);
  }
  close(fd);
}

void HeadsetReader(int* result, int stopFd) {
  int fd = OpenDevice(kHeadsetDevice, result);
  if (fd < 0) return;
  input_event ev;
  bool stopped = false;
  ssize_t n = ReadEvent(fd, stopFd, &ev, &stopped);
  if (!stopped) Store(result, n > 0 ? ev.code : 0);
  close(fd);
}

struct Reader {
  void (*body)(int*, int);
  int* result;
  int stopFd;
};

void* ReaderThread(void* arg) {
  auto* r = static_cast<Reader*>(arg);
  r->body(r->result, r->stopFd);
  return nullptr;
}

// What one look at the result decides: -1 a failed reader, 0 a key code,
// 1 nothing yet.
int Judge(int look) {
  if (look == 0) return -1;
  return look == -1 ? 1 : 0;
}

// Looks once a second for five seconds; the reader has ended whenever this
// returns.
int RunKeyTest(int* result, void (*body)(int*, int), bool printLastLook) {
  if (!result) return -1;
  Store(result, -1);
  int stop[2];
  if (device::Pipe(stop, O_CLOEXEC) != 0) return -1;
  Reader reader{body, result, stop[0]};
  pthread_t thread;
  if (device::StartThread(&thread, ReaderThread, &reader) != 0) {
    close(stop[0]);
    close(stop[1]);
    return -1;
  }
  int ret = 1;
  int look = -1;
  for (int i = 0; i < 5 && ret == 1; ++i) {
    device::SleepSeconds(1);
    look = Load(result);
    ret = Judge(look);
  }
  if (ret == 1 && printLastLook) printf("ft_cit_key_get_value::%d\n", look);
  ssize_t w = write(stop[1], "s", 1);
  (void)w;
  pthread_join(thread, nullptr);
  close(stop[0]);
  close(stop[1]);
  if (ret != 1) return ret;
  // What the reader left before it stopped counts as a look would: a
  // failure stays a failure, never the pass that a raw 0 would be.
  const int last = Load(result);
  return last == -1 ? -1 : Judge(last);
}

}  // namespace

FT_EXPORT void ft_cit_key_thread(int* result) {
  if (result) KeyReader(result, -1);
}

FT_EXPORT void ft_cit_headset_key_thread(int* result) {
  if (result) HeadsetReader(result, -1);
}

FT_EXPORT int ft_cit_key_get_value(int* result) { return RunKeyTest(result, KeyReader, true); }

FT_EXPORT int ft_cit_headset_key_get_value(int* result) { return RunKeyTest(result, HeadsetReader, false); }
