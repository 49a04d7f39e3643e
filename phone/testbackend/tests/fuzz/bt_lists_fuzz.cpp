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

#include "FuzzKit.h"
#include "SeamTrace.h"

extern "C" {
int ft_cit_bt_search(char* out);
int ft_cit_bt_read_addr(char* out);
}

namespace {

// The size the callers' list buffers must have.
constexpr size_t kCapacity = 1024;

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string Expected(const std::string& file) {
  std::string out;
  size_t at = 0;
  bool header = true;
  while (at < file.size()) {
    size_t end = at;
    while (end < file.size() && end - at < 511) {
      if (file[end++] == '\n') break;
    }
    std::string piece = file.substr(at, end - at);
    at = end;
    if (header) {
      header = false;
      continue;
    }
    piece = piece.substr(0, piece.find('\0'));
    size_t p = 0;
    while (p < piece.size() && Blank(piece[p])) ++p;
    while (p < piece.size() && !Blank(piece[p])) ++p;
    while (p < piece.size() && Blank(piece[p])) ++p;
    const std::string rest = piece.substr(p);
    if (out.size() + rest.size() + 1 + 2 <= kCapacity) out += rest + ",";
  }
  return out + ".";
}

testkit::SeamTrace* g_trace;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzkit::Root();
  fuzzkit::QuietStdout();
  g_trace = new testkit::SeamTrace;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool missing = size == 0;
  const bool search = missing || data[0] % 2 == 0;
  const char* file = search ? "/data/ft_bt_search.txt" : "/data/ft_temp.txt";
  const std::string content = missing ? "" : std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (missing) {
    remove(fuzzkit::Root().At(file).c_str());
  } else {
    fuzzkit::PutFile(file, content.data(), content.size());
  }

  char out[kCapacity + 64];
  memset(out, 0x55, sizeof out);
  g_trace->Clear();
  const int result = search ? ft_cit_bt_search(out) : ft_cit_bt_read_addr(out);

  size_t untouchedFrom = 0;
  if (missing) {
    fuzzkit::Check(result == -1, "a missing file gives -1");
  } else {
    const std::string want = Expected(content);
    fuzzkit::Check(result == 0, "a read file gives 0");
    fuzzkit::Check(want.size() < kCapacity, "the list fits the agreed capacity");
    fuzzkit::Check(memcmp(out, want.data(), want.size()) == 0 && out[want.size()] == '\0',
                   "the buffer holds exactly the list, terminated");
    untouchedFrom = want.size() + 1;
  }
  for (size_t i = untouchedFrom; i < sizeof out; ++i)
    fuzzkit::Check(out[i] == 0x55, "nothing past the list is touched");
  return 0;
}
