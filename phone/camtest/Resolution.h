// The preview resolutions of the resolution menu.
#pragma once

#include <stdint.h>

// The entry with the id: its width, height and short name; null when none.
const char* find_resolution(int id, uint16_t* width, uint16_t* height);
