// Seeds of the package targets, from program files packed by the builder:
//   package_seeds DIR files    the packed files (fuzz_open_package)
//   package_seeds DIR bodies   their bodies behind fuzz_static_ddm's three
//                              parameter bytes
#include "PackedSeeds.h"

#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::vector<packedseeds::Seed> files = packedseeds::PackedProgramFiles();
  if (std::strcmp(argv[2], "files") == 0) {
    packedseeds::WriteSeeds(argv[1], files);
    return 0;
  }
  std::vector<packedseeds::Seed> bodies;
  unsigned char parameter = 0;
  for (const packedseeds::Seed& s : files) {
    const packedseeds::Bytes body = packedseeds::BodyOf(s.bytes);
    if (body.empty()) continue;
    packedseeds::Bytes seed = {static_cast<unsigned char>(parameter * 41), 0, parameter};
    seed.insert(seed.end(), body.begin(), body.end());
    bodies.push_back({s.name + "-body", seed});
    ++parameter;
  }
  packedseeds::WriteSeeds(argv[1], bodies);
  return 0;
}
