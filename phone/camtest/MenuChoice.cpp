// The menu state machine.
#include "MenuChoice.h"

#include <stdio.h>

#include "MenuTables.h"

namespace {

// What an item of the main menu leads to: a sub-menu, or an action at once.
struct MainTarget {
  // -1 when the item is an action; any value of 0 or more is taken as a menu.
  int menu;
  int action;
};

// Indexed by choice - 1, so the order must follow kMain in MenuTables.cpp. 'G' decodes to 7 and
// takes entry 6, the ISO menu; '1' decodes to 27 and takes the last entry, the HDR menu.
const MainTarget kMainTargets[27] = {
    {-1, kActionExit},
    {kMenuResolution, 0},
    {kMenuWhiteBalance, 0},
    {kMenuExposureMetering, 0},
    {kMenuGetControlValue, 0},
    {-1, kActionAutoFrameRate},
    {kMenuIso, 0},
    {kMenuBrightness, 0},
    {kMenuContrast, 0},
    {kMenuEv, 0},
    {kMenuSaturation, 0},
    {kMenuZoom, 0},
    {kMenuSharpness, 0},
    {-1, kActionYuvSnapshot},
    {-1, kActionAntiFlicker},
    {-1, kActionSpecialEffect},
    {-1, kActionHjr},
    {kMenuLumaAdaptation, 0},
    {-1, kActionAutoFocus},
    {kMenuBestshot, 0},
    {kMenuBlSnowDetection, 0},
    {-1, kActionRawSnapshot},
    {-1, kActionStrobeFlash},
    {-1, kActionLedMode},
    {-1, kActionYuv422Snapshot},
    {-1, kActionInlineSnapshot},
    {kMenuHdr, 0},
};

// A sub-menu: one action carrying the choice as its value, or one action
// per choice.
struct SubMenu {
  int menu;
  // The highest valid choice. It is kept by hand and must match the number of rows the menu shows.
  int choices;
  int action;         // with the value, or 0
  // Read at choice - 1 when action is 0, so a menu of this kind can have at most four choices.
  int per_choice[4];  // without a value
  const char* name;   // printed on every input, or null
};

// The backlight/snow menu is absent because next_menu handles it before searching here.
const SubMenu kSubMenus[] = {
    {kMenuResolution, 9, kActionResolution, {}, "MENU_ID_PREVIEWVIDEORESOLUTIONCHANGE"},
    {kMenuWhiteBalance, 5, kActionWhiteBalance, {}, "MENU_ID_WHITEBALANCECHANGE"},
    {kMenuExposureMetering, 3, kActionExposureMetering, {}, "MENU_ID_EXPMETERINGCHANGE"},
    {kMenuGetControlValue, 7, kActionGetControlValue, {}, "MENU_ID_GET_CTRL_VALUE"},
    {kMenuIso, 7, kActionIso, {}, "MENU_ID_ISOCHANGE"},
    {kMenuBrightness, 2, 0, {kActionBrightnessUp, kActionBrightnessDown}, nullptr},
    {kMenuContrast, 2, 0, {kActionContrastUp, kActionContrastDown}, nullptr},
    {kMenuEv, 2, 0, {kActionEvUp, kActionEvDown}, nullptr},
    {kMenuSaturation, 2, 0, {kActionSaturationUp, kActionSaturationDown}, nullptr},
    {kMenuZoom, 4, kActionZoom, {}, nullptr},
    {kMenuSharpness, 2, 0, {kActionSharpnessUp, kActionSharpnessDown}, nullptr},
    {kMenuLumaAdaptation, 2, 0, {kActionLumaOn, kActionLumaOff}, nullptr},
    {kMenuBestshot, 18, kActionBestshot, {}, nullptr},
    {kMenuHdr, 3, kActionHdr, {}, nullptr},
};

const SubMenu* FindSubMenu(int menu) {
  for (const SubMenu& m : kSubMenus)
    if (m.menu == menu) return &m;
  return nullptr;
}

}  // namespace

// The digits continue after the 26 letters: '1' gives 27 and '9' gives 35, while '0' gives 0.
int decode_choice(int character) {
  if (character >= 'a' && character <= 'z') return character - 'a' + 1;
  if (character >= 'A' && character <= 'Z') return character - 'A' + 1;
  if (character >= '1' && character <= '9') return character - '1' + 27;
  return 0;
}

int bl_snow_choice(int choice) {
  static const char* const kNames[] = {"BL_DETECTION_ON", "BL_DETECTION_OFF", "SNOW_DETECTION_ON",
                                       "SNOW_DETECTION_OFF"};
  if (choice < 1 || choice > 4) {
    printf("Invalidate Id");
    return kActionNone;
  }
  printf("%s", kNames[choice - 1]);
  // Relies on the four detection actions being consecutive in Action: choice 3 gives 27 + 2 = 29,
  // kActionSnowOn.
  return kActionBacklightOn + choice - 1;
}

// Takes one step per input and keeps no state; the caller passes the current menu back in. From
// the main menu 'B' leads to the resolution menu without an action; there 'e' gives
// kActionResolution with value 5 and returns to the main menu.
int next_menu(int current, int character, int* action, int* value) {
  *action = kActionNone;
  int choice = decode_choice(character);
  if (current == kMenuMain) {
    if (choice < 1 || choice > 27) return kMenuMain;
    const MainTarget& t = kMainTargets[choice - 1];
    if (t.menu >= 0) return t.menu;
    *action = t.action;
    return kMenuStay;
  }
  if (current == kMenuBlSnowDetection) {
    *action = bl_snow_choice(choice);
    // An invalid choice leaves the action at 0, which keeps this menu up for another try.
    return *action ? kMenuMain : kMenuBlSnowDetection;
  }
  const SubMenu* m = FindSubMenu(current);
  if (!m) return kMenuMain;  // not a menu: back to the main one
  if (m->name) printf("%s", m->name);
  // An invalid choice shows the same menu again and leaves value unwritten.
  if (choice < 1 || choice > m->choices) return current;
  if (m->action) {
    *action = m->action;
    *value = choice;
  } else {
    *action = m->per_choice[choice - 1];
  }
  return kMenuMain;
}
