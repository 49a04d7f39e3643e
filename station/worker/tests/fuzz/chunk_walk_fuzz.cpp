// The worker's chunk walk over an arbitrary image, to an honest phone.
// Properties: the walk succeeds exactly when the image is a whole number of
// chunks that tile it (an empty image sends nothing); each chunk goes out
// whole, header included, as one download and one "flash:raw", in order,
// with its six debug lines; a walk that fails has sent exactly the whole
// chunks before the first that does not fit, so the phone holds that prefix
// of the image. No byte beyond the image is read (the image is passed in a
// buffer of exactly its size).
#include "ChunkImage.h"
#include "ChunkWalk.h"
#include "FuzzCheck.h"
#include "PortSlots.h"
#include "WorkerHarness.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {
workerfuzz::HonestPhone g_phone;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  workerfuzz::OpenPhoneSlot();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_phone.Reset("860000000000001", "4+6", {});
  workerfuzz::TakeDebugLines();
  const std::vector<unsigned char> image(data, data + size);
  const int r = station::WalkImageChunks(&station::PortSlots()[0], 0, image.empty() ? nullptr : image.data(),
                                         static_cast<uint32_t>(image.size()));
  std::vector<chunkimage::ChunkInfo> chunks;
  const bool tiles = chunkimage::ParseChunkImage(image.data(), image.size(), &chunks);
  FUZZ_CHECK((r == 0) == tiles, "the walk succeeds exactly when the chunks tile the image");

  std::vector<std::string> want;
  uint64_t end = 0;
  for (const chunkimage::ChunkInfo& c : chunks) {
    char command[32];
    std::snprintf(command, sizeof command, "download:%08x", static_cast<unsigned>(20 + c.rawSize));
    want.push_back(command);
    want.push_back("flash:raw");
    end = c.offset + 20 + c.rawSize;
  }
  FUZZ_CHECK(g_phone.Commands() == want, "one download and one flash per whole chunk, in order");
  FUZZ_CHECK(g_phone.Holds() == std::string(image.begin(), image.begin() + static_cast<long>(end)),
             "the phone holds the image's whole chunks byte for byte");
  FUZZ_CHECK(g_phone.Surplus() == 0, "no byte beyond what the phone asked for");

  const std::vector<std::string> lines = workerfuzz::TakeDebugLines();
  FUZZ_CHECK(lines.size() == 6 * chunks.size(), "six debug lines per chunk");
  for (size_t i = 0; i < chunks.size(); ++i) {
    char index[96];
    std::snprintf(index, sizeof index, "//**********Fastboot_header index:%03d***********************************//\r\n",
                  static_cast<int>(i));
    char raw[48];
    std::snprintf(raw, sizeof raw, "raw_size  : 0x%08X\r\n", static_cast<unsigned>(chunks[i].rawSize));
    FUZZ_CHECK(lines[6 * i] == index && lines[6 * i + 4] == raw, "the debug block names the chunk");
  }
  g_phone.Release();
  return 0;
}
