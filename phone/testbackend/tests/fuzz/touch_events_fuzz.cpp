// The touch position test over any stream of input records from the touch
// event device (a file of the input's bytes, the last record possibly
// short). Property: exactly 100 rounds, each a read; every X or Y position
// record prints the position pair with the latest X and Y so far, an empty
// read prints its count, any other record prints nothing; the test gives 1
// and leaves the device closed.
#include <linux/input.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "../Varnoc.h"
#include "FuzzKit.h"

namespace {

constexpr size_t kRecord = sizeof(input_event);
int g_out = -1;  // standard output, kept in memory

std::string Expected(const std::string& bytes, int fd) {
  const std::string tag = std::to_string(fd);
  std::string out = "open /dev/input/event0 successfully!\n";
  int x = 0;
  int y = 0;
  size_t at = 0;
  for (int round = 0; round < 100; ++round) {
    out += "POLLIN begin to read ps :" + tag;
    const size_t n = std::min(kRecord, bytes.size() - at);
    input_event ev;
    memset(&ev, 0, sizeof ev);
    memcpy(&ev, bytes.data() + at, n);
    at += n;
    if (n == 0) {
      out += "strlen(event)<=0 :0";
    } else if (ev.code == ABS_MT_POSITION_X) {
      x = ev.value;
      out += "x:" + std::to_string(x) + ",y:" + std::to_string(y);
    } else if (ev.code == ABS_MT_POSITION_Y) {
      y = ev.value;
      out += "x:" + std::to_string(x) + ";y:" + std::to_string(y);
    }
  }
  return out + "test touch position exit now :" + tag;
}

std::string Printed() {
  fflush(stdout);
  std::string text;
  char buf[4096];
  ssize_t n;
  lseek(g_out, 0, SEEK_SET);
  while ((n = read(g_out, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  return text;
}

void ClearPrinted() {
  fflush(stdout);
  fuzzkit::Check(ftruncate(g_out, 0) == 0 && lseek(STDOUT_FILENO, 0, SEEK_SET) == 0, "standard output is cleared");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzkit::Root();
  fflush(stdout);
  g_out = memfd_create("touch-stdout", MFD_CLOEXEC);
  fuzzkit::Check(g_out >= 0 && dup2(g_out, STDOUT_FILENO) == STDOUT_FILENO, "standard output goes to memory");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzzkit::PutFile("/dev/input/event0", bytes.data(), bytes.size());

  const int fd = fuzzkit::LowestFreeFd();  // the descriptor the device gets
  fuzzkit::Check(evt_open() == 1, "the touch device opens");
  ClearPrinted();
  const int result = touched_ps_test();
  const std::string printed = Printed();
  ClearPrinted();
  fuzzkit::Check(result == 1, "the test gives 1");
  fuzzkit::Check(printed == Expected(bytes, fd), "the positions printed are those of the records");
  fuzzkit::Check(fuzzkit::LowestFreeFd() == fd, "the test closes the device");
  return 0;
}
