// The keypad layer's choice of devices by their sysfs names. Five input
// devices, each with a name from the input (or no name file, or no event
// device); every event device holds one record that tells which it is.
// Property: the layer keeps, in order, at most four devices whose name
// begins "surf_keypad" or "7k_handset" (as far as its first 16 bytes go)
// and whose event device opens; it succeeds exactly when it kept one;
// reads without waiting give the kept devices' records in table order,
// then nothing; a wait over devices that are all at their end ends (-1);
// closing leaves no descriptor open.
//
// Input: per device, a kind byte (bit 0: no name file, bit 1: no event
// device), a length byte and that many bytes of name.
#include <linux/input.h>
#include <string.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../Varnoc.h"
#include "FuzzKit.h"

namespace {

std::string NamePath(int i) { return "/sys/class/input/input" + std::to_string(i) + "/name"; }
std::string EventPath(int i) { return "/dev/input/event" + std::to_string(i); }

bool Chosen(const std::string& name) {
  const std::string seen = name.substr(0, std::min<size_t>(16, name.size()));
  const std::string text = seen.substr(0, seen.find('\0'));
  return text.rfind("surf_keypad", 0) == 0 || text.rfind("7k_handset", 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzkit::Start(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  std::vector<int> kept;
  for (int i = 0; i < 5; ++i) {
    const uint8_t kind = at < size ? data[at++] : 3;
    const size_t length = at < size ? data[at++] : 0;
    const std::string name(reinterpret_cast<const char*>(data) + at, std::min(length, size - at));
    at += name.size();
    fuzzkit::PutOrRemove(NamePath(i), name, kind & 1);
    if (kind & 2) {
      remove(fuzzkit::Root().At(EventPath(i)).c_str());
    } else {
      input_event ev{};
      ev.type = EV_KEY;
      ev.code = static_cast<unsigned short>(100 + i);
      fuzzkit::PutFile(EventPath(i), &ev, sizeof ev);
    }
    if (!(kind & 1) && !(kind & 2) && Chosen(name) && kept.size() < 4) kept.push_back(100 + i);
  }

  const int freeFd = fuzzkit::LowestFreeFd();
  const int init = ev_init();
  fuzzkit::Check(init == (kept.empty() ? -1 : 0), "the layer succeeds exactly when it kept a device");
  for (int code : kept) {
    input_event ev;
    memset(&ev, 0, sizeof ev);
    fuzzkit::Check(ev_get(&ev, 1) == 0 && ev.code == code, "the kept devices are read in table order");
  }
  input_event ev;
  fuzzkit::Check(ev_get(&ev, 1) == -1, "no other device was kept");
  fuzzkit::Check(ev_get(&ev, 0) == -1, "a wait over devices that can give no more ends");
  ev_exit();
  fuzzkit::Check(fuzzkit::LowestFreeFd() == freeFd, "closing leaves no descriptor open");
  return 0;
}
