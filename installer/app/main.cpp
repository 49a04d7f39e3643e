// Penwick: installs the phone's driver packages from the folder beside the
// program and tells the outcome by its exit code only. The command line is
// not read and nothing is printed.
#include "ProgramEntry.h"
#include "WindowsPlatform.h"

int main() {
  penwick::WindowsPlatform platform;
  return penwick::PenwickMain(platform, penwick::kThisBuild);
}
