#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Standard output of one call.
inline std::string StdoutOf(const std::function<void()>& call) {
  testing::internal::CaptureStdout();
  call();
  return testing::internal::GetCapturedStdout();
}
