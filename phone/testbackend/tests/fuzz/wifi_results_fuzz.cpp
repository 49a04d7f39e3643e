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

// What the caller must get: the file cut as a line reader with a 128-byte
// buffer cuts it, each piece seen as text up to its first zero byte.
std::string Expected(const std::string& file, const std::string& pattern) {
  std::string out;
  size_t at = 0;
  while (at < file.size()) {
    size_t end = at;
    while (end < file.size() && end - at < 127) {
      if (file[end++] == '\n') break;
    }
    std::string piece = file.substr(at, end - at);
    piece = piece.substr(0, piece.find('\0'));
    if (piece.find(pattern) != std::string::npos && out.size() + piece.size() + 1 <= kWifiResultCapacity)
      out += piece;
    at = end;
  }
  return out;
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
  const Step& step = kSteps[missing ? 0 : data[0] % 5];
  const std::string content = missing ? "" : std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (missing) {
    remove(fuzzkit::Root().At(step.file).c_str());
  } else {
    fuzzkit::PutFile(step.file, content.data(), content.size());
  }

  // The agreed capacity and a guard beyond it.
  char out[kWifiResultCapacity + 64];
  memset(out, 0x55, sizeof out);
  g_trace->Clear();
  const int result = step.call(out);
  const std::vector<std::string> commands = g_trace->Commands();
  const std::string removal = std::string("rm ") + step.file;
  bool removed = false;
  for (const auto& c : commands) removed |= c == removal;

  const std::string want = missing ? "" : Expected(content, step.pattern);
  size_t untouchedFrom = 0;
  if (missing) {
    fuzzkit::Check(result == -1 && !removed, "a missing file gives -1 and removes nothing");
  } else {
    fuzzkit::Check(result == 0 && removed, "a read file gives 0 and is removed");
    if (!want.empty()) {
      fuzzkit::Check(memcmp(out, want.data(), want.size()) == 0 && out[want.size()] == '\0',
                     "the buffer holds exactly the matching lines, terminated");
      untouchedFrom = want.size() + 1;
    }
  }
  for (size_t i = untouchedFrom; i < sizeof out; ++i)
    fuzzkit::Check(out[i] == 0x55, "nothing past the lines is touched");
  return 0;
}
