// Sends every chunk of a storage image to one phone: per chunk the six
// diagnostic lines, one download of the whole chunk (header included) and
// "flash:raw".
#pragma once

#include "PortSlots.h"

#include <cstdint>

namespace station {

// 0 when every chunk went out (an empty image sends nothing); -1 at the
// first failed command, at a chunk the phone took only in part (a debug
// line names it and both sizes), or at a header that does not fit in the
// image, with no byte beyond the image read.
int WalkImageChunks(PortSlot* slot, int slotIndex, const unsigned char* image, uint32_t imageSize);

}  // namespace station
