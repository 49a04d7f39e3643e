// Stand-in vibrator: records each switch and gives the chosen results.
#include <hardware_legacy/vibrator.h>
#include <standin/Vibrator.h>

#include <mutex>

namespace {
// Shared by the calls and both results, so a call is recorded and answered as one step.
std::mutex g_mu;
std::vector<standin::VibratorCall> g_calls;
int g_onResult = 0;
int g_offResult = 0;
}  // namespace

extern "C" int vibrator_on(int timeout_ms) {
  std::lock_guard<std::mutex> lock(g_mu);
  // Recorded whatever the result is, so a switch that is told to fail still shows up in
  // TakeVibratorCalls.
  g_calls.push_back({true, timeout_ms});
  return g_onResult;
}

extern "C" int vibrator_off(void) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_calls.push_back({false, 0});
  return g_offResult;
}

namespace standin {

std::vector<VibratorCall> TakeVibratorCalls() {
  std::lock_guard<std::mutex> lock(g_mu);
  std::vector<VibratorCall> out;
  out.swap(g_calls);
  return out;
}

// Both results hold until they are set again; taking the calls does not put them back to 0.
void SetVibratorResults(int onResult, int offResult) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_onResult = onResult;
  g_offResult = offResult;
}

}  // namespace standin
