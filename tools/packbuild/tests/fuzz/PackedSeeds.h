// Seeds and fixtures of the package fuzz targets: program files packed by
// the package builder from small fixtures (a stub exe, chunk images, the
// shipped device list), made at build time rather than committed.
#pragma once

#include <string>
#include <vector>

namespace packedseeds {

using Bytes = std::vector<unsigned char>;

struct Seed {
  std::string name;
  Bytes bytes;
};

// Packed program files: the shipped three entries, an entry missing, an
// empty image, no entries at all.
std::vector<Seed> PackedProgramFiles();

// The body of a packed file (between the exe and the trailer).
Bytes BodyOf(const Bytes& packed);

// Cuts the trailer's body length to what the file holds and makes its CRC
// the body's, so that a parser gets past the trailer to the records. Files
// shorter than a trailer stay as they are.
void FitTrailer(Bytes& file);

// Writes each seed to dir/name; exits the process on failure.
void WriteSeeds(const std::string& dir, const std::vector<Seed>& seeds);

}  // namespace packedseeds
