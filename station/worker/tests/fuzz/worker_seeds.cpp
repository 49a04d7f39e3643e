// Seeds of the worker's targets, made from mkchunkimage's images: for
// fuzz_chunk_walk the images themselves; for fuzz_worker_road each image
// behind the road's option bytes (MES off and on, the memory reports, a
// fault or none).
#include "ChunkImage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void Write(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string dir = argv[1];
  const bool road = std::strcmp(argv[2], "road") == 0;
  struct Shape {
    const char* name;
    uint64_t total;
    uint32_t chunk;
  } shapes[] = {{"one-chunk", 532, 512}, {"three-chunks", 3 * 532, 512}, {"uneven-rest", 1000, 300},
                {"small-chunks", 400, 7}, {"header-only", 20, 512}};
  // Option bytes: options, verdicts, failed write (none), fault count, then
  // the raw-image mode byte.
  // MES off; on; on with the scanner; 4+4; no memory report; COMPLETE
  // refused; a FAIL to the first download; a failed write.
  const std::vector<Bytes> roads = {{0x00, 0, 0xff, 0, 1}, {0x01, 0, 0xff, 0, 1}, {0x03, 0, 0xff, 0, 1},
                                    {0x09, 0, 0xff, 0, 1}, {0x11, 0, 0xff, 0, 1}, {0x01, 2, 0xff, 0, 1},
                                    {0x00, 0, 0xff, 1, 2, 1, 1}, {0x01, 0, 0x05, 0, 1}};
  unsigned seed = 1;
  for (const Shape& s : shapes) {
    const Bytes image = chunkimage::MakeChunkImage(s.total, s.chunk, seed++);
    if (!road) {
      Write(dir + "/" + s.name, image);
      continue;
    }
    int n = 0;
    for (const Bytes& options : roads) {
      Bytes seedBytes = options;
      seedBytes.insert(seedBytes.end(), image.begin(), image.end());
      Write(dir + "/" + s.name + "-" + std::to_string(n++), seedBytes);
    }
  }
  return 0;
}
