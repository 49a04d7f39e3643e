// The Bluetooth tools' result files (device search and own address)
// through the real steps. The first byte picks the step, the rest is the
// file the tool left. Property: the caller's buffer gets, for every line
// after the header (pieces of at most 511 characters), the part after its
// first word followed by ",", as far as it fits in the agreed capacity,
// then "." and the terminator; nothing past the terminator is touched. A
// missing file (empty input) gives -1 and leaves the buffer alone.
#include <string.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzKit.h"
#include "SeamTrace.h"

extern "C" {
int ft_cit_bt_search(char* out);
int ft_cit_bt_read_addr(char* out);
}

namespace {

// The size the callers' list buffers must have.
constexpr size_t kCapacity = 1024;

std::string Expected(const std::string& file) {
  using fuzzkit::Blank;
  std::string out;
  const std::vector<std::string> lines = fuzzkit::LinePieces(file, 511);
  for (size_t i = 1; i < lines.size(); ++i) {  // the first is the tool's header
    const std::string& line = lines[i];
    size_t p = 0;
    while (p < line.size() && Blank(line[p])) ++p;
    while (p < line.size() && !Blank(line[p])) ++p;
    while (p < line.size() && Blank(line[p])) ++p;
    const std::string rest = line.substr(p);
    if (out.size() + rest.size() + 1 + 2 <= kCapacity) out += rest + ",";
  }
  return out + ".";
}

testkit::SeamTrace* g_trace;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_trace = new testkit::SeamTrace;
  return fuzzkit::Start();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool missing = size == 0;
  const bool search = missing || data[0] % 2 == 0;
  const char* file = search ? "/data/ft_bt_search.txt" : "/data/ft_temp.txt";
  const std::string content = fuzzkit::Rest(data, size);
  fuzzkit::PutOrRemove(file, content, missing);

  char out[kCapacity + 64];
  memset(out, fuzzkit::kUntouched, sizeof out);
  g_trace->Clear();
  const int result = search ? ft_cit_bt_search(out) : ft_cit_bt_read_addr(out);
  fuzzkit::Check(result == (missing ? -1 : 0), "a missing file gives -1, a read one 0");
  const std::string want = Expected(content);
  fuzzkit::Check(want.size() < kCapacity, "the list fits the agreed capacity");
  fuzzkit::CheckBuffer(out, sizeof out, !missing, want, "the buffer holds exactly the list, terminated");
  return 0;
}
