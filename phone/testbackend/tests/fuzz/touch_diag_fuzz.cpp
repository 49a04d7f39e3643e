// The touch panel driver's diagnostic text, through the verdict, the raw
// data, the key data and the screen data steps. Property: the verdict is a
// pass exactly when the text begins with "Test PASS!"; the data steps give
// 1 exactly when the text is not empty, and copy its bytes (zeros where it
// ends early) into the caller's buffer: all of it up to 2999 bytes, the 20
// bytes from offset 120 for the keys, the first 2999 for the screen;
// nothing beyond those lengths is touched; a second key reading without a
// reset gives 0 and touches nothing. A missing file (empty input as well)
// fails every step.
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "../Varnoc.h"
#include "FuzzKit.h"
#include "SeamTrace.h"

namespace {

constexpr size_t kDiagMax = 2999;
constexpr size_t kGuard = 64;
constexpr char kAbsolute[] = "/sys/android_touch/diag";

testkit::SeamTrace* g_trace;
int g_cwd = -1;

// The verdict step opens the file by its path relative to the current
// folder: only around that call is it the test tree.
int VerdictInTree() {
  fuzzkit::Check(chdir(fuzzkit::Root().Dir().c_str()) == 0, "the test tree can be entered");
  const int verdict = touch_matrix_test();
  fuzzkit::Check(fchdir(g_cwd) == 0, "the run's folder is back");
  return verdict;
}

// The caller's buffer after a copying step: `want` bytes, then guard bytes.
void CheckCopy(const char* buffer, size_t length, const std::string& content, size_t from, const char* property) {
  for (size_t i = 0; i < length; ++i) {
    const char want = from + i < content.size() ? content[from + i] : '\0';
    fuzzkit::Check(buffer[i] == want, property);
  }
  for (size_t i = length; i < length + kGuard; ++i) fuzzkit::Check(buffer[i] == 0x55, "nothing past the data is touched");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzkit::Start();
  g_trace = new testkit::SeamTrace;
  g_cwd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  fuzzkit::Check(g_cwd >= 0, "the run's folder is kept");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  fuzzkit::PutOrRemove(kAbsolute, content, size == 0);
  const bool read = size > 0;
  const int freeFd = fuzzkit::LowestFreeFd();

  const int verdict = VerdictInTree();
  fuzzkit::Check(verdict == (content.compare(0, 10, "Test PASS!") == 0 && size >= 10 ? 0 : -1),
                 "the verdict is a pass exactly for a text beginning \"Test PASS!\"");

  // The raw reading: the caller's buffer is zeroed, as the callers do.
  char raw[3000 + kGuard];
  memset(raw, 0, 3000);
  memset(raw + 3000, 0x55, kGuard);
  fuzzkit::Check(get_touchScreen_data(raw) == (read ? 1 : 0), "the raw reading gives 1 for a text");
  CheckCopy(raw, 3000, read ? content.substr(0, kDiagMax) : "", 0, "the raw reading copies the text");

  char keys[20 + kGuard];
  memset(keys, 0x55, sizeof keys);
  PTAPI_TP_Reset();
  fuzzkit::Check(PTAPI_TP_KeyPress(keys) == (read ? 1 : 0), "the key data gives 1 for a text");
  if (read) {
    CheckCopy(keys, 20, content.substr(0, kDiagMax), 120, "the key data are bytes 120 to 139");
  } else {
    CheckCopy(keys, 0, "", 0, "");
  }
  char again[20 + kGuard];
  memset(again, 0x55, sizeof again);
  fuzzkit::Check(PTAPI_TP_KeyPress(again) == 0, "one key reading per reset");
  CheckCopy(again, 0, "", 0, "");

  char screen[kDiagMax + kGuard];
  memset(screen, 0x55, sizeof screen);
  fuzzkit::Check(PTAPI_TP_ScreenData(screen) == (read ? 1 : 0), "the screen data gives 1 for a text");
  if (read) {
    CheckCopy(screen, kDiagMax, content, 0, "the screen data are the first 2999 bytes");
  } else {
    CheckCopy(screen, 0, "", 0, "");
  }

  fuzzkit::Check(fuzzkit::LowestFreeFd() == freeFd, "every step closes the file");
  standin::TakeLogLines();
  g_trace->Clear();
  return 0;
}
