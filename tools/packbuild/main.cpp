// packbuild: appends a firmware package to a station program file, or
// lists and checks the package of a packed file.
//
//   packbuild pack --exe STATION.exe --image zip.img --usb AdbWinApi.dll
//                  --devices DeviceList.dat --out PACKED.exe
//   packbuild list PACKED.exe
#include "Crc32.h"
#include "InputFile.h"
#include "Package.h"
#include "PackageWriter.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Returns 2 for a bad command line, which scripts can tell from the 1 that a failed pack or list
// gives.
int Usage() {
  std::fprintf(stderr,
               "usage: packbuild pack --exe FILE --image FILE --usb FILE --devices FILE --out FILE\n"
               "       packbuild list FILE\n");
  return 2;
}

// Takes the arguments after the subcommand. The whole command line is checked before a file is
// opened, and the inputs are opened before the output is created, so a missing input never touches
// an existing output.
int Pack(int argc, char** argv) {
  const char* exe = nullptr;
  const char* image = nullptr;
  const char* usb = nullptr;
  const char* devices = nullptr;
  const char* out = nullptr;
  for (int i = 0; i < argc; ++i) {
    const char* a = argv[i];
    // Picks the variable the option fills. A repeated option overwrites the earlier value, so the
    // last one wins.
    const char** slot = !std::strcmp(a, "--exe")       ? &exe
                        : !std::strcmp(a, "--image")   ? &image
                        : !std::strcmp(a, "--usb")     ? &usb
                        : !std::strcmp(a, "--devices") ? &devices
                        : !std::strcmp(a, "--out")     ? &out
                                                       : nullptr;
    // Stops on an unknown word and on an option with no value after it.
    if (!slot || i + 1 >= argc) return Usage();
    *slot = argv[++i];
  }
  if (!exe || !image || !usb || !devices || !out) return Usage();

  // The entries below point into these mappings, so the array has to live until WritePackage
  // returns. Index 0 is the executable, which goes in front of the body and is not a record.
  packbuild::InputFile files[4];
  const char* paths[4] = {exe, image, usb, devices};
  for (int i = 0; i < 4; ++i) {
    const std::string err = files[i].Open(paths[i]);
    if (!err.empty()) {
      std::fprintf(stderr, "packbuild: %s\n", err.c_str());
      return 1;
    }
  }
  // The order here is the order of the records in the packed file.
  const packbuild::PackInput entries[3] = {
      {station::kImageName, files[1].data(), files[1].size()},
      {station::kLibraryName, files[2].data(), files[2].size()},
      {station::kDeviceListName, files[3].data(), files[3].size()},
  };
  packbuild::PackSummary s{};
  const std::string err = packbuild::WritePackage(out, files[0].data(), files[0].size(), entries, 3, &s);
  if (!err.empty()) {
    std::fprintf(stderr, "packbuild: %s\n", err.c_str());
    return 1;
  }
  std::printf("%s\n  exe            %" PRIu64 " bytes\n", out, s.exeSize);
  for (const auto& e : entries)
    std::printf("  %-14s %" PRIu64 " bytes, key 0x%08X\n", e.name, e.size, station::NameKey(e.name));
  std::printf("  body           %u bytes, CRC 0x%08X\n  file           %" PRIu64 " bytes\n", s.bodyLength, s.crc,
              s.fileSize);
  return 0;
}

// ListPackage returns an empty string only after the CRC matched and the records loaded, which is
// what lets the summary line say "good".
int List(const char* path) {
  std::vector<packbuild::ListedRecord> records;
  packbuild::PackSummary s{};
  const std::string err = packbuild::ListPackage(path, &records, &s);
  if (!err.empty()) {
    std::fprintf(stderr, "packbuild: %s: %s\n", path, err.c_str());
    return 1;
  }
  std::printf("%s: %" PRIu64 " bytes, exe %" PRIu64 ", body %u, CRC 0x%08X (good)\n", path, s.fileSize, s.exeSize,
              s.bodyLength, s.crc);
  for (const auto& r : records)
    std::printf("  at %-10" PRIu64 " key 0x%08X %10u bytes  %s\n", r.offset, r.key, r.size,
                r.name ? r.name : "(unknown name)");
  // The terminator is not among the listed records, so it is mentioned apart from the count.
  std::printf("  %zu records and the terminator\n", records.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Pack checks its own arguments: a bare "pack" arrives with a count of 0, fills no option and
  // ends in the usage text. List needs exactly one path, hence the fixed count.
  if (argc >= 2 && !std::strcmp(argv[1], "pack")) return Pack(argc - 2, argv + 2);
  if (argc == 3 && !std::strcmp(argv[1], "list")) return List(argv[2]);
  return Usage();
}
