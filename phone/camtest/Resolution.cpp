/*
 * Searches the resolution table for an id, leaving both outputs untouched without a match.
 */
#include "Resolution.h"

#include "MenuTables.h"

const char* find_resolution(int id, uint16_t* width, uint16_t* height) {
  for (const ResolutionEntry& r : kResolutions) {
    if (r.id == id) {
      *width = r.width;
      *height = r.height;
      return r.name;
    }
  }
  return nullptr;
}
