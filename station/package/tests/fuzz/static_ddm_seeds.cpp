// Seeds of fuzz_static_ddm: the bodies of packed program files behind the
// target's three parameter bytes.
#include "PackedSeeds.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::vector<packedseeds::Seed> bodies;
  unsigned char parameter = 0;
  for (const packedseeds::Seed& s : packedseeds::PackedProgramFiles()) {
    const packedseeds::Bytes body = packedseeds::BodyOf(s.bytes);
    if (body.empty()) continue;
    packedseeds::Bytes seed = {static_cast<unsigned char>(parameter * 41), 0, static_cast<unsigned char>(parameter)};
    seed.insert(seed.end(), body.begin(), body.end());
    bodies.push_back({s.name + "-body", seed});
    ++parameter;
  }
  packedseeds::WriteSeeds(argv[1], bodies);
  return 0;
}
