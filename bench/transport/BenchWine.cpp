// bench_transport_wine: the same push as the native benchmark, through the
// cross-built AdbWinApi.dll, with the progress message sent to a real
// window per piece (SendMessage across threads, as in the station). Prints
// beside it the same run's bare SendMessage ceiling: the per-piece message,
// not our code, bounds this figure. Run under the simulator:
//   phonesim --listen 127.0.0.1:0 --control 127.0.0.1:0 -- scripts/wine-run bench_transport_wine.exe
#include <windows.h>

#include "AdbApi.h"
#include "StationBinding.h"
#include "StationMessages.h"
#include "TransportBench.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Written on the window's thread and read on the main thread. SendMessage returns only after the
// handler has run, so once the sending threads are joined their pieces are all counted.
std::atomic<uint64_t> g_bytes[16];
std::atomic<uint64_t> g_messages{0};

LRESULT CALLBACK ProgressWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == station::WM_PROGRESS) {
    // What the station's handler keeps: the cell's byte count.
    if (w < 16) g_bytes[w].fetch_add(static_cast<uint64_t>(l), std::memory_order_relaxed);
    g_messages.fetch_add(1, std::memory_order_relaxed);
    return 0;
  }
  return DefWindowProcA(window, message, w, l);
}

// A window with its own thread and message loop, like the station's dialog.
class ProgressWindow {
 public:
  bool Start() {
    // Windows delivers a window's messages to the thread that created it, so creation and message
    // loop must share this thread. Senders on other threads then really cross threads.
    thread_ = std::thread([this] {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = ProgressWindowProc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "QnBenchProgress";
      RegisterClassA(&wc);
      HWND h = CreateWindowExA(0, wc.lpszClassName, "bench", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                               nullptr);
      {
        // The handle and the flag change together under the lock, so Start never sees ready_
        // without the final handle. The flag is set for a null handle too, otherwise Start would
        // wait forever when creation fails.
        std::lock_guard<std::mutex> hold(lock_);
        window_ = h;
        ready_ = true;
      }
      cv_.notify_all();
      if (!h) return;
      MSG msg;
      while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
      DestroyWindow(h);
    });
    std::unique_lock<std::mutex> hold(lock_);
    // The predicate covers a notify that comes before the wait begins, as well as spurious
    // wakeups.
    cv_.wait(hold, [this] { return ready_; });
    return window_ != nullptr;
  }
  void Stop() {
    // GetMessageA returns 0 for WM_QUIT, which ends the loop. The thread then destroys the window
    // itself, as DestroyWindow works only on the creating thread.
    if (window_) PostMessageA(window_, WM_QUIT, 0, 0);
    if (thread_.joinable()) thread_.join();
  }
  HWND Handle() const { return window_; }

 private:
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable cv_;
  bool ready_ = false;
  HWND window_ = nullptr;
};

// Bare SendMessage rate from `threads` threads for about `ms`, in MB/s of
// 4096-byte pieces.
double SendMessageCeiling(HWND window, int threads, int ms) {
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> sent{0};
  std::vector<std::thread> senders;
  const auto start = std::chrono::steady_clock::now();
  for (int t = 0; t < threads; ++t)
    senders.emplace_back([&, t] {
      uint64_t n = 0;
      while (!stop.load(std::memory_order_relaxed)) {
        // Each call blocks until the window's thread has handled the message, so a sender has one
        // message in flight at most and all senders share that one handling thread.
        SendMessageA(window, station::WM_PROGRESS, static_cast<WPARAM>(t), 4096);
        ++n;
      }
      // Counting locally and adding once keeps the senders from contending for a shared counter
      // inside the measured loop.
      sent += n;
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  stop = true;
  for (auto& s : senders) s.join();
  // The clock is read after the joins, so messages still in flight at the stop are in both the
  // count and the time. For example, 300000 messages in 3 s give 300000 * 4096 / 3 / 1e6 = 409.6
  // MB/s.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return static_cast<double>(sent.load()) * 4096.0 / seconds / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t mib = 256;
  std::vector<int> counts = {1, 16};
  if (!bench::ParseArgs(argc, argv, &mib, &counts)) return 2;
  if (!phonesim::BindStandInLibrary()) {
    std::fprintf(stderr, "cannot load AdbWinApi.dll\n");
    return 1;
  }
  ProgressWindow window;
  if (!window.Start()) {
    std::fprintf(stderr, "cannot create the progress window\n");
    return 1;
  }
  station::WindowMessageSink sink(window.Handle());
  station::SetMessageSink(&sink);

  const std::vector<unsigned char> image = bench::BenchImage(mib);
  std::printf("bench_transport_wine: %u MiB image, %zu bytes per phone, one SendMessage per 4096-byte piece\n",
              mib, image.size());
  bool pass = true;
  for (int phones : counts) {
    const bench::RunResult plain = bench::RunPlain(phones, image, 4096);
    // Without a sink this run shows the engine's speed free of message cost. The sink must be back
    // before the measured run, or no bytes would be counted.
    station::SetMessageSink(nullptr);
    const bench::RunResult silent = bench::RunStation(phones, image);
    station::SetMessageSink(&sink);
    const double before = SendMessageCeiling(window.Handle(), phones, 3000);
    // The ceiling test sends the same message and so fills these cells too. They are cleared after
    // the first test and summed before the second, which leaves just the station run's bytes in
    // the total.
    for (auto& b : g_bytes) b = 0;
    const bench::RunResult stationRun = bench::RunStation(phones, image);
    uint64_t counted = 0;
    for (auto& b : g_bytes) counted += b.load();
    const double after = SendMessageCeiling(window.Handle(), phones, 3000);
    // Averaging a test from each side of the station run evens out a steady drift in the machine's
    // speed.
    const double ceiling = (before + after) / 2;
    bench::PrintRow("plain sender (no messages)", phones, plain);
    bench::PrintRow("station, messages dropped", phones, silent);
    bench::PrintRow("station engine + UsbWrite", phones, stationRun);
    std::printf("  %-28s %2d thread(s): %8.1f MB/s (%.0f messages/s; before %.1f, after %.1f)\n",
                "bare SendMessage ceiling", phones, ceiling, ceiling * 1e6 / 4096, before, after);
    if (!stationRun.ok) {
      pass = false;
      continue;
    }
    // A fast run is worth nothing if progress was lost, so the window must have counted exactly
    // the image bytes of all phones.
    if (counted != stationRun.bytes) {
      std::printf("  progress messages counted %llu bytes of %llu\n", static_cast<unsigned long long>(counted),
                  static_cast<unsigned long long>(stationRun.bytes));
      pass = false;
    }
    // The yardstick here is the message rate, not the plain sender: 340 MB/s against a ceiling of
    // 400 gives 0.85 and passes.
    const double ratio = stationRun.MegabytesPerSecond() / ceiling;
    std::printf("  ratio station/ceiling: %.2f (target >= 0.80) %s\n", ratio, ratio >= 0.8 ? "ok" : "BELOW TARGET");
    pass = pass && ratio >= 0.8;
  }
  // The sink holds the window's handle, so it is removed before the window goes away.
  station::SetMessageSink(nullptr);
  window.Stop();
  phonesim::UnbindStandInLibrary();
  std::printf("bench_transport_wine: %s\n", pass ? "targets met" : "targets NOT met");
  std::fflush(stdout);
  return pass ? 0 : 1;
}
