/*
 * Builds packed program files in memory for use as fuzz seeds, and takes apart or repairs the
 * trailer of such files. Packing goes through the real WritePackage and a temporary file, so seeds
 * follow the format the builder writes. Failures while making or writing seeds end the process
 * with status 1, whereas BodyOf and FitTrailer accept arbitrary bytes and simply give up on files
 * that are too short.
 */
#include "PackedSeeds.h"

#include "ChunkImage.h"
#include "Crc32.h"
#include "Package.h"
#include "PackageWriter.h"
#include "TestFiles.h"

#include <cstdio>
#include <cstdlib>

namespace packedseeds {
namespace {

// Borrows the data, which must outlive the call to Pack.
struct Entry {
  const char* name;
  const Bytes* data;
};

Bytes Pack(const Bytes& exe, const std::vector<Entry>& entries) {
  testfiles::TempDir dir;
  const std::string out = dir.File("packed.exe");
  std::vector<packbuild::PackInput> in;
  for (const Entry& e : entries) in.push_back({e.name, e.data->data(), e.data->size()});
  const std::string err = packbuild::WritePackage(out.c_str(), exe.data(), exe.size(), in.data(), in.size(), nullptr);
  if (!err.empty()) {
    std::fprintf(stderr, "seeds: %s\n", err.c_str());
    std::exit(1);
  }
  // The file is read into the result before the temporary directory is destroyed.
  return testfiles::ReadFile(out);
}

}  // namespace

std::vector<Seed> PackedProgramFiles() {
  const Bytes devices = testfiles::ReadFile(QN_DEVICE_LIST_FIXTURE);
  // A missing fixture and an empty one both stop the run here.
  if (devices.empty()) {
    std::fprintf(stderr, "seeds: cannot read %s\n", QN_DEVICE_LIST_FIXTURE);
    std::exit(1);
  }
  // Two signature bytes and 62 of filler make a 64-byte stub.
  Bytes exe = {'M', 'Z'};
  const Bytes filler = testfiles::Pattern(62, 7);
  exe.insert(exe.end(), filler.begin(), filler.end());
  const Bytes image = chunkimage::MakeChunkImage(700, 96, 1);
  const Bytes oneChunk = chunkimage::MakeChunkImage(20, 96, 2);
  const Bytes library = testfiles::Pattern(300, 3);
  const Bytes none;
  using station::kDeviceListName;
  using station::kImageName;
  using station::kLibraryName;
  return {
      {"shipped-entries", Pack(exe, {{kImageName, &image}, {kLibraryName, &library}, {kDeviceListName, &devices}})},
      {"no-library", Pack(exe, {{kImageName, &oneChunk}, {kDeviceListName, &devices}})},
      {"empty-image-twice", Pack({}, {{kImageName, &image}, {kImageName, &none}, {kDeviceListName, &devices}})},
      {"no-entries", Pack(exe, {})},
      {"exe-only", exe},
  };
}

Bytes BodyOf(const Bytes& packed) {
  if (packed.size() < 8) return {};
  const unsigned char* t = packed.data() + packed.size() - 8;
  // The top byte is widened before the shift because a value of 128 or more would not fit an int.
  // No CRC is checked here.
  const size_t length = t[0] | t[1] << 8 | t[2] << 16 | static_cast<size_t>(t[3]) << 24;
  if (length > packed.size() - 8) return {};
  return Bytes(t - length, t);
}

void FitTrailer(Bytes& file) {
  if (file.size() < 8) return;
  unsigned char* t = &file[file.size() - 8];
  const uint32_t stored = t[0] | t[1] << 8 | t[2] << 16 | static_cast<uint32_t>(t[3]) << 24;
  // The modulus is one more than the room before the trailer, so a length that fits is kept. In a
  // 100-byte file the room is 92, and a stored 1000 becomes 1000 % 93 = 70.
  const uint32_t length = static_cast<uint32_t>(stored % (file.size() - 8 + 1));
  // Computed after the length is settled, since the length decides which bytes the CRC covers.
  const uint32_t crc = station::Crc32Bytewise(t - length, length, station::kPackageCrcStart);
  for (int i = 0; i < 4; ++i) {
    t[i] = static_cast<unsigned char>(length >> (8 * i));
    t[4 + i] = static_cast<unsigned char>(crc >> (8 * i));
  }
}

void WriteSeeds(const std::string& dir, const std::vector<Seed>& seeds) {
  for (const Seed& s : seeds) {
    const std::string path = dir + "/" + s.name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(s.bytes.data(), 1, s.bytes.size(), f) != s.bytes.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "seeds: cannot write %s\n", path.c_str());
      std::exit(1);
    }
  }
}

}  // namespace packedseeds
