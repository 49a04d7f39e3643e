// Replays fuzz inputs through LLVMFuzzerTestOneInput, one file at a time:
// the arguments are files or folders (searched recursively). The first
// argument is the seed corpus and must hold at least one input; the others
// may be missing (a target without findings has no reproducers).
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> InputsUnder(const fs::path& root) {
  std::vector<fs::path> files;
  std::error_code ec;
  if (fs::is_regular_file(root, ec)) {
    files.push_back(root);
  } else if (fs::is_directory(root, ec)) {
    for (const auto& e : fs::recursive_directory_iterator(root, ec))
      if (e.is_regular_file()) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool RunOne(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A copy of exactly the input's size, so a read past its end is caught.
  std::vector<uint8_t> exact(bytes);
  static uint8_t none;  // libFuzzer never passes a null pointer either
  LLVMFuzzerTestOneInput(exact.empty() ? &none : exact.data(), exact.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SEEDS [REPRODUCERS...]\n", argv[0]);
    return 2;
  }
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  size_t total = 0;
  for (int i = 1; i < argc; ++i) {
    const auto inputs = InputsUnder(argv[i]);
    if (i == 1 && inputs.empty()) {
      std::fprintf(stderr, "replay: no seeds in %s\n", argv[i]);
      return 1;
    }
    for (const auto& f : inputs) {
      if (!RunOne(f)) return 1;
      ++total;
    }
  }
  std::printf("replay: %zu inputs, no finding\n", total);
  return 0;
}
