// Test control of the stand-in camera test library.
#pragma once

#include <string>
#include <vector>

namespace standin {

struct CameraCall {
  std::string function;
  std::vector<long long> args;  // ints as given; pointers as addresses
};

std::vector<CameraCall> TakeCameraCalls();
// The result the named FTCamera_ function gives from now on (default 0).
void SetCameraResult(const std::string& function, int result);
void ResetCamera();

}  // namespace standin
