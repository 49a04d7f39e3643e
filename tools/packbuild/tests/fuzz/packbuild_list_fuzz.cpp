// packbuild's lister and the station's OpenPackage on the same program
// file: the bytes as they come, and with the trailer made to fit and its CRC
// right.
// Property: the lister calls a package sound exactly when the station opens
// it; for a sound one it lists each record once, in body order, at its
// offset in the file, and the station's three entries are the last listed
// records with their keys.
#include "Crc32.h"
#include "FuzzCheck.h"
#include "Package.h"
#include "PackedSeeds.h"
#include "PackageWriter.h"
#include "ScratchFile.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace station;

namespace {

uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void CheckEntry(const std::vector<packbuild::ListedRecord>& records, const PackageContents& c, const char* name,
                const unsigned char* data, uint32_t size) {
  const packbuild::ListedRecord* last = nullptr;
  for (const auto& r : records)
    if (r.key == NameKey(name)) last = &r;
  if (!last) {
    FUZZ_CHECK(!data && size == 0, "an entry the lister does not show is absent for the station");
    return;
  }
  FUZZ_CHECK(last->name && std::string(last->name) == name, "the lister names the station's entries");
  FUZZ_CHECK(size == last->size, "the entry's size is the listed one");
  FUZZ_CHECK(size == 0 ? !data : data == c.fileBuffer + last->offset + 8, "the entry is the listed record");
}

void Compare(const std::vector<unsigned char>& file) {
  const std::string& path = fuzzsupport::WriteScratchFile("packed.exe", file.data(), file.size());
  std::vector<packbuild::ListedRecord> records;
  packbuild::PackSummary summary{};
  const std::string why = packbuild::ListPackage(path.c_str(), &records, &summary);
  PackageContents c{};
  const char* text = OpenPackage(path.c_str(), &c);
  FUZZ_CHECK(why.empty() == (text == nullptr), "the lister and the station agree on soundness");
  if (!why.empty()) return;

  FUZZ_CHECK(summary.fileSize == file.size(), "the listed file size");
  FUZZ_CHECK(summary.exeSize + summary.bodyLength + 8 == file.size(), "exe, body and trailer fill the file");
  uint64_t at = summary.exeSize;
  for (const auto& r : records) {
    FUZZ_CHECK(r.offset == at, "records follow each other from the body start");
    FUZZ_CHECK(Le32(&file[r.offset]) == r.size && Le32(&file[r.offset + 4]) == r.key, "a listed record is there");
    FUZZ_CHECK(r.name == packbuild::KnownEntryName(r.key), "names only for known keys");
    at += 8 + static_cast<uint64_t>(r.size);
  }
  FUZZ_CHECK(at + 8 <= summary.exeSize + summary.bodyLength, "the terminator follows inside the body");
  FUZZ_CHECK(Le32(&file[at]) == 0 && Le32(&file[at + 4]) == 0, "the list ends at the terminator");
  CheckEntry(records, c, kImageName, c.imageData, c.imageSize);
  CheckEntry(records, c, kLibraryName, c.libraryData, c.librarySize);
  CheckEntry(records, c, kDeviceListName, c.deviceListData, c.deviceListSize);
  std::free(c.fileBuffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<unsigned char> file(data, data + size);
  Compare(file);
  if (file.size() >= 8) {
    packedseeds::FitTrailer(file);
    Compare(file);
  }
  return 0;
}
