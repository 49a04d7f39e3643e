// OpenPackage on a program file: first on the bytes as they come (almost
// always a bad trailer), then on the same bytes with the trailer's length
// cut to fit and its CRC made right, so the body itself is parsed.
// Property: the package opens exactly when the trailer fits, its CRC is the
// body's and the body is a sound record list; an open package's entries are
// the last records with the three keys, pointing into the file buffer; a
// refused one leaves every field empty and says one of the two texts.
#include "BodyWalk.h"
#include "Crc32.h"
#include "FuzzCheck.h"
#include "Package.h"
#include "PackedSeeds.h"
#include "ScratchFile.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace station;
using packagefuzz::Le32;

namespace {

bool AllEmpty(const PackageContents& c) {
  return !c.imageData && !c.imageSize && !c.libraryData && !c.librarySize && !c.deviceListData &&
         !c.deviceListSize && !c.fileBuffer && !c.imageTotal;
}

void CheckEntry(const packagefuzz::WalkedBody& w, size_t bodyStart, const PackageContents& c, const char* name,
                const unsigned char* data, uint32_t size) {
  const packagefuzz::WalkedRecord* r = packagefuzz::LastWithKey(w, NameKey(name));
  if (!r) {
    FUZZ_CHECK(!data && size == 0, "an absent entry is null with size 0");
    return;
  }
  FUZZ_CHECK(size == r->size, "the entry's size is the last record's");
  if (r->size == 0) {
    FUZZ_CHECK(!data, "a record of size 0 has no data");
  } else {
    FUZZ_CHECK(data == c.fileBuffer + bodyStart + r->dataOffset, "the entry points at its record in the file");
  }
}

void OpenAndCheck(const std::vector<unsigned char>& file) {
  const std::string& path = fuzzsupport::WriteScratchFile("program.exe", file.data(), file.size());
  PackageContents c;
  std::memset(&c, 0xA5, sizeof c);
  const char* text = OpenPackage(path.c_str(), &c);

  // What the trailer rule says, from the bytes alone.
  const char* want = nullptr;
  packagefuzz::WalkedBody w;
  size_t bodyStart = 0;
  if (file.empty()) {
    want = "Open image failed";
  } else if (file.size() < 8) {
    want = "This file has been destroyed!";
  } else {
    const uint32_t length = Le32(&file[file.size() - 8]);
    const uint32_t crc = Le32(&file[file.size() - 4]);
    if (length > file.size() - 8) {
      want = "This file has been destroyed!";
    } else {
      bodyStart = file.size() - 8 - length;
      w = packagefuzz::WalkBody(file.data() + bodyStart, length);
      if (Crc32Bytewise(file.data() + bodyStart, length, kPackageCrcStart) != crc || !w.sound)
        want = "This file has been destroyed!";
    }
  }

  if (want) {
    FUZZ_CHECK(text && std::strcmp(text, want) == 0, "a refused package gives the text of its fault");
    FUZZ_CHECK(AllEmpty(c), "a refused package leaves every field empty");
    return;
  }
  FUZZ_CHECK(text == nullptr, "a sound package opens");
  FUZZ_CHECK(c.fileBuffer != nullptr, "an open package keeps the file buffer");
  FUZZ_CHECK(std::memcmp(c.fileBuffer, file.data(), file.size()) == 0 && c.fileBuffer[file.size()] == 0,
             "the file buffer is the file and a NUL");
  CheckEntry(w, bodyStart, c, kImageName, c.imageData, c.imageSize);
  CheckEntry(w, bodyStart, c, kLibraryName, c.libraryData, c.librarySize);
  CheckEntry(w, bodyStart, c, kDeviceListName, c.deviceListData, c.deviceListSize);
  FUZZ_CHECK(c.imageTotal == c.imageSize, "the image total is the image size");
  std::free(c.fileBuffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<unsigned char> file(data, data + size);
  OpenAndCheck(file);
  if (file.size() >= 8) {
    packedseeds::FitTrailer(file);
    OpenAndCheck(file);
  }
  return 0;
}
