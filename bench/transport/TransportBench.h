// Shared core of the transport benchmarks: the station's engine and
// UsbWrite against a plain sender, both pushing one image as fastboot
// downloads to simulated phones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct RunResult {
  bool ok = false;
  double seconds = 0;
  uint64_t bytes = 0;  // image bytes over all phones
  std::string error;
  double MegabytesPerSecond() const { return seconds > 0 ? static_cast<double>(bytes) / seconds / 1e6 : 0; }
};

// The station's way: ScanInterfaces, then one thread per phone running
// erase and, for each chunk, FastbootDownload and "flash:raw". The stand-in
// library must be bound and the message sink installed by the caller.
RunResult RunStation(int phones, const std::vector<unsigned char>& image);

// The same bytes in the same 4096-byte bulk frames, sent straight over the
// simulator's wire with no station code at all. With `frameBytes` larger,
// the wire's own ceiling.
RunResult RunPlain(int phones, const std::vector<unsigned char>& image, uint32_t frameBytes);

// Adds `phones` fresh phones BENCH01.. to the simulator (removing any).
bool PreparePhones(int phones, std::string* error);

// The benchmark's image: `mib` MiB in chunks of at most 24 MiB payload.
std::vector<unsigned char> BenchImage(uint32_t mib);

void PrintRow(const char* label, int phones, const RunResult& r);

// "--mib N" and "--phones 1,16"; prints the usage and returns false on
// anything else.
bool ParseArgs(int argc, char** argv, uint32_t* mib, std::vector<int>* counts);

}  // namespace bench
