// Seeds of fuzz_packbuild_list: program files packed by the builder.
#include "PackedSeeds.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  packedseeds::WriteSeeds(argv[1], packedseeds::PackedProgramFiles());
  return 0;
}
