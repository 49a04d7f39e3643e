// mkchunkimage: writes a test storage image of chunks.
//
//   mkchunkimage OUTPUT TOTAL_SIZE CHUNK_SIZE [SEED]
//
// Sizes in bytes, or with a K, M or G suffix (KiB, MiB, GiB). CHUNK_SIZE is
// the payload of each chunk. The same arguments always give the same bytes.
#include "ChunkImage.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool ParseSize(const char* text, uint64_t* out) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 0);
  if (errno || end == text || *text == '-') return false;
  uint64_t mul = 1;
  if (*end == 'K' || *end == 'k') mul = 1ull << 10, ++end;
  else if (*end == 'M' || *end == 'm') mul = 1ull << 20, ++end;
  else if (*end == 'G' || *end == 'g') mul = 1ull << 30, ++end;
  if (*end || v > UINT64_MAX / mul) return false;
  *out = v * mul;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t total = 0, chunk = 0, seed = 1;
  if ((argc != 4 && argc != 5) || !ParseSize(argv[2], &total) || !ParseSize(argv[3], &chunk) ||
      (argc == 5 && !ParseSize(argv[4], &seed)) || chunk > 0xFFFFFFFFull) {
    std::fprintf(stderr, "usage: mkchunkimage OUTPUT TOTAL_SIZE CHUNK_SIZE [SEED]\n");
    return 2;
  }
  const std::string out = argv[1];
  const std::string tmp = out + ".partial";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "mkchunkimage: cannot create %s: %s\n", tmp.c_str(), std::strerror(errno));
    return 1;
  }
  std::string err = chunkimage::WriteChunkImage(f, total, static_cast<uint32_t>(chunk), seed);
  if (std::fclose(f) != 0 && err.empty()) err = std::string("write failed: ") + std::strerror(errno);
  if (err.empty() && std::rename(tmp.c_str(), out.c_str()) != 0) err = std::string("rename failed: ") + std::strerror(errno);
  if (!err.empty()) {
    std::remove(tmp.c_str());
    std::fprintf(stderr, "mkchunkimage: %s: %s\n", out.c_str(), err.c_str());
    return 1;
  }
  std::printf("%s: %" PRIu64 " bytes, chunk payload %" PRIu64 ", seed %" PRIu64 "\n", out.c_str(), total, chunk, seed);
  return 0;
}
