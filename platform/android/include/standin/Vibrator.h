// Test control of the stand-in vibrator.
#pragma once

#include <vector>

namespace standin {

struct VibratorCall {
  bool on;
  int timeoutMs;  // 0 for off
};

std::vector<VibratorCall> TakeVibratorCalls();
void SetVibratorResults(int onResult, int offResult);

}  // namespace standin
