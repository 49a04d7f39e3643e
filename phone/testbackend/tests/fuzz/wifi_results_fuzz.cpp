// The result files of both Wi-Fi back-ends (scan, receive report, version)
// through the real steps. The first byte picks the step, the rest is the
// file the tool left. Property: the caller's buffer gets exactly the lines
// (pieces of at most 127 characters) that hold the step's pattern, one
// after the other and terminated, as far as they fit in the agreed
// capacity; nothing past the terminator is touched, and nothing at all when
// no line matches; the step gives 0 and removes the file afterwards. A
// missing file (empty input) gives -1, leaves the buffer alone and removes
// nothing.
#include <string.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../Wifi.h"
#include "FuzzKit.h"
#include "SeamTrace.h"
#include "WifiResults.h"

namespace {

struct Step {
  int (*call)(char*);
  const char* file;
  const char* pattern;
};

const Step kSteps[] = {
    {atheros_wifi_scan_ssid, "/system/lib/modules/ath6kl/ath_ssid_temp.txt", "ESSID:\""},
    {atheros_wifi_rx_report, "/system/lib/modules/ath6kl/ath_rx_report.txt", "pkt"},
    {atheros_wifi_get_version, "/system/lib/modules/ath6kl/ath_ver_temp.txt", "Rev"},
    {broadcomm_wifi_scan_ssid, "/system/wifi/brcm_ssid_temp.txt", "SSID: \""},
    {broadcomm_wifi_get_version, "/system/wifi/brcm_ver_temp.txt", "version"},
};

// What the caller must get.
std::string Expected(const std::string& file, const std::string& pattern) {
  std::string out;
  for (const auto& piece : fuzzkit::LinePieces(file, 127)) {
    if (piece.find(pattern) != std::string::npos && out.size() + piece.size() + 1 <= kWifiResultCapacity)
      out += piece;
  }
  return out;
}

testkit::SeamTrace* g_trace;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_trace = new testkit::SeamTrace;
  return fuzzkit::Start();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool missing = size == 0;
  const Step& step = kSteps[missing ? 0 : data[0] % 5];
  const std::string content = fuzzkit::Rest(data, size);
  fuzzkit::PutOrRemove(step.file, content, missing);

  // The agreed capacity and a guard beyond it.
  char out[kWifiResultCapacity + 64];
  memset(out, fuzzkit::kUntouched, sizeof out);
  g_trace->Clear();
  const int result = step.call(out);
  bool removed = false;
  for (const auto& c : g_trace->Commands()) removed |= c == std::string("rm ") + step.file;
  fuzzkit::Check(result == (missing ? -1 : 0) && removed == !missing,
                 "a read file gives 0 and is removed, a missing one -1 and nothing removed");
  const std::string want = Expected(content, step.pattern);
  fuzzkit::CheckBuffer(out, sizeof out, !want.empty(), want, "the buffer holds exactly the matching lines, terminated");
  return 0;
}
