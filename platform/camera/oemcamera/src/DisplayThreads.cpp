// The two display threads. The v4l2 thread keeps reading the preview and
// video buffers and the crop record it was given, as the phone's display
// would, so a buffer released under a running thread shows at once.
#include <oemcamera/OemCamera.h>
#include <standin/OemCamera.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "CallLog.h"

using oemcamera::Record;

extern "C" {
struct camera_display_size input_display = {0, 0};
}

namespace {

// A thread that runs its work every few milliseconds until stopped.
class Ticker {
 public:
  // False when it is already running.
  template <typename Work>
  bool Start(Work work) {
    std::lock_guard<std::mutex> lock(mu_);
    if (thread_) return false;
    stop_ = false;
    // Never destroyed: a process may end with the thread still running.
    thread_ = new std::thread([this, work] {
      std::unique_lock<std::mutex> lock(mu_);
      while (!stop_) {
        work();
        wake_.wait_for(lock, std::chrono::milliseconds(2));
      }
    });
    return true;
  }
  void Stop() {
    std::thread* t;
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
      t = thread_;
      thread_ = nullptr;
    }
    wake_.notify_all();
    if (t) {
      t->join();
      delete t;
    }
  }
  bool Running() {
    std::lock_guard<std::mutex> lock(mu_);
    return thread_ != nullptr;
  }

 private:
  std::mutex mu_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread* thread_ = nullptr;
};

Ticker& FbThread() {
  static Ticker* t = new Ticker;
  return *t;
}
Ticker& V4l2Thread() {
  static Ticker* t = new Ticker;
  return *t;
}

std::mutex g_params_mu;
DisplayThreadParams g_last_params{};

void Touch(uint32_t entries, uint32_t count) {
  const auto* entry = camera_pointer<const BufferEntry>(entries);
  for (uint32_t i = 0; entry && i < count; ++i) {
    for (uint32_t address : entry[i].plane_address)
      if (address) (void)*camera_pointer<const volatile uint8_t>(address);
  }
}

std::string ParamsText(const DisplayThreadParams& p) {
  return "counts=" + std::to_string(p.preview_count) + "," + std::to_string(p.video_count) +
         " layout=" + std::to_string(p.preview_layout);
}

}  // namespace

extern "C" {

int use_overlay_fb_display_driver(void) { return Record(__func__); }

int launch_camframe_fb_thread(void) {
  int result = Record(__func__);
  if (result == 0 && !FbThread().Start([] {})) return -1;
  return result;
}

int launch_camframe_v4l2_thread(void* params) {
  DisplayThreadParams p{};
  if (params) p = *static_cast<const DisplayThreadParams*>(params);
  {
    std::lock_guard<std::mutex> lock(g_params_mu);
    g_last_params = p;
  }
  int result = Record(__func__, ParamsText(p));
  if (result != 0 || !params) return result ? result : -1;
  const auto* live = static_cast<const DisplayThreadParams*>(params);
  bool started = V4l2Thread().Start([live] {
    Touch(live->preview_buffers, live->preview_count);
    Touch(live->video_buffers, live->video_count);
    if (const auto* crop = camera_pointer<const volatile v4l2_crop>(live->crop)) (void)crop->c.width;
  });
  return started ? 0 : -1;
}

void release_camframe_v4l2_thread(void) {
  Record(__func__);
  V4l2Thread().Stop();
}

void release_camframe_fb_thread(void) {
  Record(__func__);
  FbThread().Stop();
}

}  // extern "C"

namespace standin {

DisplayThreadParams LastDisplayThreadParams() {
  std::lock_guard<std::mutex> lock(g_params_mu);
  return g_last_params;
}

bool OemCameraThreadsRunning() { return FbThread().Running() || V4l2Thread().Running(); }

}  // namespace standin
