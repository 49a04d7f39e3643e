#include "ChunkWalk.h"

#include "Diagnostics.h"
#include "FastbootEngine.h"
#include "ImageChunk.h"

#include <cstring>

namespace station {
namespace {
void PrintHeader(int counter, const ImageChunkHeader& h) {
  char magic[sizeof h.magic + 1] = {};
  std::memcpy(magic, h.magic, sizeof h.magic);  // up to its first NUL, at most 8 characters
  DebugOutF("//**********Fastboot_header index:%03d***********************************//\r\n", counter);
  DebugOutF("magic num: %s\r\n", magic);
  DebugOutF("address  : 0x%08X\r\n", static_cast<unsigned>(h.address));
  DebugOutF("zip_size  : 0x%08X\r\n", static_cast<unsigned>(h.zip_size));
  DebugOutF("raw_size  : 0x%08X\r\n", static_cast<unsigned>(h.raw_size));
  DebugOut("//**********************************************************************//\r\n");
}
}  // namespace

int WalkImageChunks(PortSlot* slot, int slotIndex, const unsigned char* image, uint32_t imageSize) {
  const uint64_t length = imageSize;
  if (length == 0) return 0;
  uint64_t cursor = 0;
  uint64_t total = 0;
  int counter = 0;
  do {
    ImageChunkHeader header;
    if (!ReadChunkHeader(image, length, cursor, &header)) return -1;
    PrintHeader(counter++, header);
    // Fits in the 32-bit image size: ReadChunkHeader checked it.
    const uint64_t chunk = kImageChunkHeaderSize + static_cast<uint64_t>(header.raw_size);
    // A boot loader that took only part of the chunk does not hold the
    // image, whatever it answers afterwards.
    const int sent = FastbootDownloadSent(slot, slotIndex, image + cursor, static_cast<uint32_t>(chunk));
    if (sent < 0) return -1;
    if (static_cast<uint64_t>(sent) != chunk) {
      DebugOutF("\n=============Chunk %03d: the phone took %u of %u bytes===============", counter - 1,
                static_cast<unsigned>(sent), static_cast<unsigned>(chunk));
      return -1;
    }
    if (FastbootCommand(slot, slotIndex, "flash:raw", nullptr) != 0) return -1;
    cursor += chunk;
    total += chunk;
  } while (total < length);
  return 0;
}

}  // namespace station
