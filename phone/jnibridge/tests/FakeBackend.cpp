// A backend that exports all 17 names the bridge binds: it records every
// call with its arguments and gives the result chosen for its name. Output
// buffers get the chosen fill. Control through the fake_ functions.
#include <cstring>
#include <map>
#include <string>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::map<std::string, int> g_results;
std::string g_calls;
std::string g_fill;
// The bridge hands inputs over without their lengths: the test tells them,
// and only those bytes are read or scribbled on.
int g_inputSizes[2] = {0, 0};

int Record(const char* name, const std::string& args) {
  g_calls += std::string(name) + "(" + args + ")\n";
  auto it = g_results.find(name);
  return it == g_results.end() ? 0 : it->second;
}

std::string Ints(std::initializer_list<int> v) {
  std::string s;
  for (int i : v) s += (s.empty() ? "" : ",") + std::to_string(i);
  return s;
}

// Input `i` as text, at most 64 bytes of it.
std::string Text(int i, const char* p) {
  return "\"" + std::string(p, strnlen(p, static_cast<size_t>(std::min(g_inputSizes[i], 64)))) + "\"";
}
void Scribble(int i, char* p) {
  if (g_inputSizes[i] > 0) p[0] = 'X';
}

void Fill(char* out) { memcpy(out, g_fill.data(), g_fill.size()); }

}  // namespace

FAKE_EXPORT void fake_reset() {
  g_results.clear();
  g_calls.clear();
  g_fill.clear();
  g_inputSizes[0] = g_inputSizes[1] = 0;
}
FAKE_EXPORT void fake_set_result(const char* name, int result) { g_results[name] = result; }
FAKE_EXPORT void fake_set_fill(const char* bytes, int size) { g_fill.assign(bytes, static_cast<size_t>(size)); }
// Lengths of the Wi-Fi send's two inputs, or of the receive's one (first).
FAKE_EXPORT void fake_set_input_sizes(int first, int second) {
  g_inputSizes[0] = first;
  g_inputSizes[1] = second;
}
// The calls since the last look, one per line: name(arguments).
FAKE_EXPORT const char* fake_take_calls() {
  static std::string taken;
  taken.swap(g_calls);
  g_calls.clear();
  return taken.c_str();
}

FAKE_EXPORT int ft_cit_leds_bg_light(int v) { return Record(__func__, Ints({v})); }
FAKE_EXPORT int ft_cit_leds_muisc_light(int v) { return Record(__func__, Ints({v})); }
FAKE_EXPORT int ft_cit_leds_kb_light(int v) { return Record(__func__, Ints({v})); }
FAKE_EXPORT int ft_cit_AdjustTp() { return Record(__func__, ""); }
FAKE_EXPORT int ft_cit_vibration_start() { return Record(__func__, ""); }
FAKE_EXPORT int ft_cit_vibration_stop() { return Record(__func__, ""); }
FAKE_EXPORT int ft_cit_audio_loop(int a, int b) { return Record(__func__, Ints({a, b})); }
FAKE_EXPORT int ft_cit_audio_loop_gsm(int a, int b) { return Record(__func__, Ints({a, b})); }
FAKE_EXPORT int ft_cit_mem_test(int size) { return Record(__func__, Ints({size})); }
FAKE_EXPORT int ft_cit_nand_maker(char* out) {
  Fill(out);
  return Record(__func__, "buf");
}
FAKE_EXPORT int ft_cit_leds_flash_light(int v) { return Record(__func__, Ints({v})); }
FAKE_EXPORT int ft_cit_leds_battery_light(int a, int b, int c, int d) { return Record(__func__, Ints({a, b, c, d})); }
FAKE_EXPORT int ft_wifi_hw_open() { return Record(__func__, ""); }
// Inputs are scribbled on after reading, to show they are not copied back.
FAKE_EXPORT int ft_wifi_hw_tx(int channel, char* a, char* b) {
  std::string args = Ints({channel}) + "," + Text(0, a) + "," + Text(1, b);
  Scribble(0, a);
  Scribble(1, b);
  return Record(__func__, args);
}
FAKE_EXPORT int ft_wifi_hw_rx(char* in, char* out) {
  std::string args = Text(0, in) + ",buf";
  Scribble(0, in);
  Fill(out);
  return Record(__func__, args);
}
FAKE_EXPORT int ft_wifi_hw_rx_updata(char* out) {
  Fill(out);
  return Record(__func__, "buf");
}
FAKE_EXPORT int ft_wifi_hw_close() { return Record(__func__, ""); }
