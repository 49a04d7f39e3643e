// bench_transport_native: the station's engine + UsbWrite + the loopback
// client of our stand-in library + the phone simulator, against a plain
// sender on the same wire in the same run. Starts the simulator itself
// when it is not already running under one.
#include "AdbApi.h"
#include "StationBinding.h"
#include "StationMessages.h"
#include "TransportBench.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What the window's progress handler keeps: bytes per cell.
class ProgressSink : public station::MessageSink {
 public:
  LRESULT Send(UINT message, WPARAM w, LPARAM l) override {
    // Senders for several phones can arrive at once, so the counters are atomic, and the bound
    // keeps w inside the 16-entry array.
    if (message == station::WM_PROGRESS && w < 16) bytes_[w].fetch_add(static_cast<uint64_t>(l), std::memory_order_relaxed);
    return 0;
  }
  bool Post(UINT, WPARAM, LPARAM) override { return true; }

 private:
  std::atomic<uint64_t> bytes_[16] = {};
};

}  // namespace

int main(int argc, char** argv) {
  uint32_t mib = 256;
  std::vector<int> counts = {1, 16};
  if (!bench::ParseArgs(argc, argv, &mib, &counts)) return 2;
  if (!std::getenv("QN_ADBSIM")) {
    // Run again beside a simulator of our own on free loopback ports.
    std::vector<char*> args = {const_cast<char*>(QN_PHONESIM_PATH), const_cast<char*>("--listen"),
                               const_cast<char*>("127.0.0.1:0"),     const_cast<char*>("--control"),
                               const_cast<char*>("127.0.0.1:0"),     const_cast<char*>("--")};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    // execv finds the end of the argument list by this null pointer.
    args.push_back(nullptr);
    // On success execv replaces this process and does not return, so the two lines after it run
    // only when the start failed. It makes no PATH search, so QN_PHONESIM_PATH has to be a real
    // path.
    execv(args[0], args.data());
    std::perror("bench_transport_native: cannot start phonesim");
    return 1;
  }
  if (!phonesim::BindStandInLibrary()) {
    std::fprintf(stderr, "cannot bind the loopback library\n");
    return 1;
  }
  ProgressSink sink;
  station::SetMessageSink(&sink);

  const std::vector<unsigned char> image = bench::BenchImage(mib);
  std::printf("bench_transport_native: %u MiB image, %zu bytes per phone, 4096-byte pieces\n", mib, image.size());
  bool pass = true;
  for (int phones : counts) {
    const bench::RunResult plain = bench::RunPlain(phones, image, 4096);
    const bench::RunResult stationRun = bench::RunStation(phones, image);
    // Frames of 1 MiB need 256 times fewer length headers than frames of 4096 bytes, so this run
    // shows what the wire gives when framing costs little.
    const bench::RunResult wire = bench::RunPlain(phones, image, 1 << 20);
    bench::PrintRow("plain sender (4 KiB frames)", phones, plain);
    bench::PrintRow("station engine + UsbWrite", phones, stationRun);
    bench::PrintRow("wire ceiling (1 MiB frames)", phones, wire);
    // Only the plain and station runs are needed for the verdict. A failed wire run prints its row
    // and merely loses the second ratio.
    if (!plain.ok || !stationRun.ok) {
      pass = false;
      continue;
    }
    const double ratio = stationRun.MegabytesPerSecond() / plain.MegabytesPerSecond();
    std::printf("  ratio station/plain: %.2f (target >= 0.50) %s\n", ratio, ratio >= 0.5 ? "ok" : "BELOW TARGET");
    // One miss stays a miss for the whole program. With plain at 1000 MB/s, a station run at 600
    // gives 0.60 and passes, while 450 gives 0.45 and fails.
    pass = pass && ratio >= 0.5;
    if (wire.ok)
      std::printf("  ratio station/wire ceiling: %.2f\n", stationRun.MegabytesPerSecond() / wire.MegabytesPerSecond());
    // The absolute target applies only to a count of exactly 16, where 640 MB/s means 40 MB/s for
    // each phone.
    if (phones == 16) {
      const bool fast = stationRun.MegabytesPerSecond() >= 640.0;
      std::printf("  16-phone aggregate: %.1f MB/s (target >= 640 MB/s) %s\n", stationRun.MegabytesPerSecond(),
                  fast ? "ok" : "BELOW TARGET");
      pass = pass && fast;
    }
  }
  // The sink is a local of main, so the station must let go of its address before main returns.
  station::SetMessageSink(nullptr);
  phonesim::UnbindStandInLibrary();
  std::printf("bench_transport_native: %s\n", pass ? "targets met" : "targets NOT met");
  return pass ? 0 : 1;
}
