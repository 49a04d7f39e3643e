// Stand-in camera test library: records each call with its arguments and
// gives the result chosen for that function.
#include <dastrel/FTCamera.h>
#include <standin/Dastrel.h>

#include <cstdint>
#include <map>
#include <mutex>

namespace {

// One lock covers both the calls and the chosen results, so recording a call and looking up its
// result happen as one step.
std::mutex g_mu;
std::vector<standin::CameraCall> g_calls;
std::map<std::string, int> g_results;

// Files the call under the function's own name and finds its result by the same name; a function
// without a chosen result gives 0.
int Record(const char* function, std::vector<long long> args) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_calls.push_back({function, std::move(args)});
  auto it = g_results.find(function);
  return it == g_results.end() ? 0 : it->second;
}

}  // namespace

extern "C" {

int FTCamera_StartPreview(void) { return Record(__func__, {}); }
int FTCamera_StartPreview1(void) { return Record(__func__, {}); }
int FTCamera_StopPreview(void) { return Record(__func__, {}); }
int FTCamera_StartAutoFocus(void) { return Record(__func__, {}); }
int FTCamera_TakePictureWithAutoFocus(int width, int height) { return Record(__func__, {width, height}); }
int FTCamera_TakePictureWithAutoFocus_spec(int kind) { return Record(__func__, {kind}); }
// The buffer is recorded as an address only and is not written to, so the caller's bytes stay as
// they were whatever result is chosen.
int FTCamera_read_picture(char* buffer, int offset, int size) {
  return Record(__func__, {static_cast<long long>(reinterpret_cast<intptr_t>(buffer)), offset, size});
}

}  // extern "C"

namespace standin {

std::vector<CameraCall> TakeCameraCalls() {
  std::lock_guard<std::mutex> lock(g_mu);
  std::vector<CameraCall> out;
  // Swapping empties the record, so each call is handed out once; the chosen results stay until
  // ResetCamera.
  out.swap(g_calls);
  return out;
}

void SetCameraResult(const std::string& function, int result) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_results[function] = result;
}

void ResetCamera() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_calls.clear();
  g_results.clear();
}

}  // namespace standin
