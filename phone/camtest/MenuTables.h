// The console's menus: numbers, items, headings, prompts, the resolution
// table and the best-shot table.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Menu numbers. Menu 5 does not exist; kMenuStay is not a menu: next_menu
// gives it when the current menu stays.
enum Menu {
  kMenuMain = 0,
  kMenuResolution = 1,
  kMenuWhiteBalance = 2,
  kMenuExposureMetering = 3,
  kMenuGetControlValue = 4,
  kMenuIso = 6,
  kMenuBrightness = 7,
  kMenuContrast = 8,
  kMenuEv = 9,
  kMenuSaturation = 10,
  kMenuZoom = 11,
  kMenuSharpness = 12,
  kMenuLumaAdaptation = 13,
  kMenuBestshot = 14,
  kMenuBlSnowDetection = 15,
  kMenuHdr = 16,
  kMenuStay = 17,
};

struct MenuItem {
  int id;  // 1 upwards, the item's position
  const char* text;
};

struct ResolutionEntry {
  int id;
  uint16_t width;
  uint16_t height;
  const char* name;
  const char* text;
};

struct MenuTable {
  int menu;
  int separator;  // number of "=" in the separator lines
  const char* heading;
  const MenuItem* items;
  size_t count;
  const char* prompt;
};

// The table of a menu, or null (menu 5, numbers out of range, kMenuStay).
const MenuTable* find_menu(int menu);

extern const ResolutionEntry kResolutions[9];

struct BestshotEntry {
  int mode;
  const char* text;
};
extern const BestshotEntry kBestshotModes[18];

// The zoom menu's heading, with the current zoom and the zoom range.
#define ZOOM_MENU_HEADING "      Camera is in zoom change mode: %d,  [%d..%d]        \n"
