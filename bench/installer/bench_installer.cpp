// Scanning and comparing 2,000 installed oem INFs against 10 packages, timed
// against reading the same files once. Target: within 1.25x.
#include "HostPlatform.h"
#include "InfCompare.h"
#include "InfFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace penwick;

namespace {

constexpr int kInstalled = 2000;
constexpr int kPackages = 10;
// Odd, so the median is one real sample: the fourth of seven.
constexpr int kRounds = 7;

// An INF of a few kilobytes: [Version] first, then models and install
// sections as real packages have them.
std::string MakeInf(int cls, int version) {
  // cls sets both the class name and the last four GUID digits, so each installed file gets a
  // class of its own; the modulo keeps that number at four digits. MakeInf(150, 3) gives
  // BenchClass150, a GUID ending in 1150 and driver version 1.3.0.0.
  std::string s = "; generated\r\n[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=BenchClass" + std::to_string(cls) +
                  "\r\nClassGuid={4D36E97D-E325-11CE-BFC1-08002BE1" + std::to_string(1000 + cls % 9000) +
                  "}\r\nProvider=%Maker%\r\nDriverVer=06/21/2026,1." + std::to_string(version) +
                  ".0.0\r\nCatalogFile=bench.cat\r\n\r\n[Manufacturer]\r\n%Maker%=Maker, NTx86, NTamd64\r\n";
  // Bulk behind the version fields: two sections of 40 model lines each, then their 40 strings,
  // the same for every class and version.
  for (const char* deco : {"NTx86", "NTamd64"}) {
    s += std::string("\r\n[Maker.") + deco + "]\r\n";
    for (int i = 0; i < 40; ++i)
      s += "%Dev" + std::to_string(i) + "% = Install_" + std::to_string(i) + ", USB\\VID_18D1&PID_" +
           std::to_string(4000 + i) + "&MI_01\r\n";
  }
  s += "\r\n[Strings]\r\nMaker=\"Bench Maker\"\r\n";
  for (int i = 0; i < 40; ++i) s += "Dev" + std::to_string(i) + "=\"Bench device number " + std::to_string(i) + "\"\r\n";
  return s;
}

void Write(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// Runs body kRounds times and sorts the samples, so that up to three unusually slow rounds cannot
// become the result.
double MedianMs(const std::function<void()>& body) {
  std::vector<double> times;
  for (int r = 0; r < kRounds; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    body();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Gives a host path the backslash form the platform calls take; HostPath turns the separators back
// on the way to the system call.
CString Wide(const fs::path& p) {
  CString w = Widen(p.string());
  for (wchar_t& c : w) {
    if (c == L'/') c = L'\\';
  }
  return w;
}

}  // namespace

int main() {
  const fs::path root = fs::temp_directory_path() / ("bench-installer-" + std::to_string(getpid()));
  fs::create_directories(root / "inf");
  fs::create_directories(root / "X64");
  uintmax_t bytes = 0;
  for (int i = 0; i < kInstalled; ++i) {
    const std::string text = MakeInf(i, 3);
    bytes += text.size();
    Write(root / "inf" / ("oem" + std::to_string(i) + ".inf"), text);
  }
  for (int i = 0; i < kPackages; ++i) Write(root / "X64" / ("pkg" + std::to_string(i) + ".inf"), MakeInf(i * 150, 2 + i % 3));

  bench::HostPlatform platform;
  const CString infFolder = Wide(root / "inf") + L"\\";
  const CString pkgFolder = Wide(root / "X64") + L"\\";
  volatile size_t sink = 0;

  // Reading every file once, whole, through the same calls.
  const double readOnce = MedianMs([&] {
    CStringArray packages, installed;
    FindInfFiles(platform, pkgFolder, L"", packages);
    FindInfFiles(platform, infFolder, L"oem", installed);
    std::vector<unsigned char> buf(16 * 1024);
    for (const CStringArray* list : {&packages, &installed}) {
      for (const CString& p : *list) {
        auto f = platform.OpenForReading(p);
        int64_t n;
        while ((n = f->Read(buf.data(), buf.size())) > 0) sink = sink + static_cast<size_t>(n);
      }
    }
  });

  int results[kPackages] = {};
  auto scan = [&](bool indexed) {
    CStringArray packages, installed;
    FindInfFiles(platform, pkgFolder, L"", packages);
    FindInfFiles(platform, infFolder, L"oem", installed);
    InstalledInfIndex index(installed);
    for (size_t i = 0; i < packages.size() && i < kPackages; ++i)
      results[i] = CompareWithInstalled(platform, packages[i], installed, indexed ? &index : nullptr);
  };
  const double scanned = MedianMs([&] { scan(true); });
  const double rereading = MedianMs([&] { scan(false); });

  int counts[4] = {};
  for (int r : results) {
    if (r >= 1 && r <= 3) ++counts[r];
  }
  std::printf("bench_installer: %d installed oem INFs (%.1f MiB), %d packages, median of %d rounds\n", kInstalled,
              static_cast<double>(bytes) / (1024.0 * 1024.0), kPackages, kRounds);
  std::printf("  read every file once:                      %8.2f ms\n", readOnce);
  std::printf("  scan and compare, installed read once:     %8.2f ms = %.2fx (target <= 1.25x a single read: %s)\n",
              scanned, scanned / readOnce, scanned <= 1.25 * readOnce ? "met" : "MISSED");
  std::printf("  scan and compare, re-read for each package: %7.2f ms = %.2fx (for reference)\n", rereading,
              rereading / readOnce);
  std::printf("  results: %d not installed, %d older, %d same or newer\n", counts[1], counts[2], counts[3]);
  fs::remove_all(root);
  return 0;
}
