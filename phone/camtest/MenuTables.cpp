// The menus' texts, as the console shows them.
#include "MenuTables.h"

// Expands to two initialisers, the rows and their count, so a MenuTable entry cannot get out of
// step with its array. The argument must be a real array: with a pointer the division would give a
// wrong count.
#define ITEMS(table) table, sizeof(table) / sizeof(table[0])

namespace {

// Position decides what a row does: MenuText derives the letter from the index, not from the row's
// number, and next_menu looks up the same index in kMainTargets. A row added or moved here needs
// the same change there, or a key would start something other than its text says.
const MenuItem kMain[] = {
    {1, "Stop preview/video and exit camera."},
    {2, "Preview/Video Resolution: SQCIF/QCIF/QVGA/CIF/VGA/WVGA... Default WVGA."},
    {3, "Set white balance mode: Auto/Off/Daylight/Incandescent/Fluorescent. Default Auto."},
    {4, "Set exposure metering mode: FrameAverage/CenterWeighted/SpotMetering. Default CenterWeighted"},
    {5, "Get control value menu"},
    {6, "Toggle auto frame rate. Default fixed frame rate"},
    {7, "ISO changes."},
    {8, "Brightness changes."},
    {9, "Contrast changes."},
    {10, "EV changes."},
    {11, "Saturation changes."},
    {12, "Set Digital Zoom."},
    {13, "Set Sharpness."},
    {14, "Take a YUV 420 snapshot"},
    {15, "Set Anti Flicker in sequence: Off/50Hz/60Hz. Default Off."},
    {16, "Toggle special effect mode. Default Off."},
    {17, "HJR changes:"},
    {18, "LUMA Enable/Disable."},
    {19, "Set auto focus"},
    {20, "Set best-shot mode"},
    {21, "Set backlight/snow detection mode"},
    {22, "Take Raw snapshot"},
    {23, "Toggle strobe flash mode OFF/ON... Default OFF."},
    {24, "Toggle LED mode(Off/Auto/On/Torch). Default Off."},
    {25, "Take a snapshot in YUV422 format."},
    {26, "Take Inline Snapshot."},
    {27, "Set HDR mode."},
};

// kResolutions below takes these texts by index and repeats their sizes as numbers, so a changed
// size has to be changed in both places.
const MenuItem kResolution[] = {
    {1, "Preview/Video Resolution: SQCIF <128x96>"}, {2, "Preview/Video Resolution: QCIF <176x144>"},
    {3, "Preview/Video Resolution: QVGA <320x240>"}, {4, "Preview/Video Resolution: CIF <352x288>"},
    {5, "Preview/Video Resolution: VGA <640x480>"},  {6, "Preview/Video Resolution: WVGA <800x480>"},
    {7, "Preview/Video Resolution: SVGA <800x600>"}, {8, "Preview/Video Resolution: XGA <1024x768>"},
    {9, "Preview/Video Resolution: HD720 <1280x720>"},
};

// The choice itself travels as the action's value: 'C' gives 3, the Daylight row.
const MenuItem kWhiteBalance[] = {
    {1, "White Balance - Auto"},
    {2, "White Balance - Off"},
    {3, "White Balance - Daylight"},
    {4, "White Balance - Incandescent"},
    {5, "White Balance - Fluorescent"},
};

// Three rows, matching the limit of 3 in kSubMenus; a fourth would be shown but refused as a
// choice until that limit is raised.
const MenuItem kExposureMetering[] = {
    {1, "Exposure Metering - Frame Average"},
    {2, "Exposure Metering - Center Weighted"},
    {3, "Exposure Metering - Spot Metering"},
};

// Same order as kChoices in get_control_value, which is indexed by value - 1: brightness is third
// in both.
const MenuItem kGetControlValue[] = {
    {1, "Get white balance state (auto/off)"},
    {2, "Get white balance temperature"},
    {3, "Get brightness value"},
    {4, "Get exposure value"},
    {5, "Get contrast value"},
    {6, "Get saturation value"},
    {7, "Get sharpness value"},
};

// The value passed on is the row's position, not the sensitivity in its text: "ISO: 200" gives 4.
const MenuItem kIso[] = {
    {1, "ISO: Auto"}, {2, "ISO: Deblur"}, {3, "ISO: 100"},  {4, "ISO: 200"},
    {5, "ISO: 400"},  {6, "ISO: 800"},    {7, "ISO: 1600"},
};

// In this and the other two-row step menus the first row is the increase, because per_choice lists
// the Up action first. 'B' here takes per_choice[1], kActionBrightnessDown.
const MenuItem kBrightness[] = {{1, "Increase Brightness by one step."}, {2, "Decrease Brightness by one step."}};
const MenuItem kContrast[] = {{1, "Increase Contrast by one step."}, {2, "Decrease Contrast by one step."}};
const MenuItem kEv[] = {{1, "Increase EV by one step."}, {2, "Decrease EV by one step."}};
const MenuItem kSaturation[] = {{1, "Increase Satuation by one step."}, {2, "Decrease Satuation by one step."}};

// Unlike the step menus, all four rows share kActionZoom and are told apart by the value 1 to 4.
const MenuItem kZoom[] = {
    {1, "Zoom In one step"},
    {2, "Zoom Out one step"},
    {3, "Zoom In all the way smoothly"},
    {4, "Zoom Out all the way smoothly"},
};

const MenuItem kSharpness[] = {{1, "Increase Sharpness."}, {2, "Decrease Sharpness."}};
// Row order follows kActionLumaOn, kActionLumaOff in kSubMenus.
const MenuItem kLumaAdaptation[] = {{1, "Enable Luma Adaptation."}, {2, "Disable Luma Adaptation."}};

// Shown as letters A to R. kBestshotModes picks up these texts by index, so inserting a row shifts
// the texts there against their mode numbers.
const MenuItem kBestshot[] = {
    {1, "Bestshot Mode: Off"},           {2, "Bestshot Mode: Landscape"},   {3, "Bestshot Mode: Beach"},
    {4, "Bestshot Mode: Snow"},          {5, "Bestshot Mode: Sunset"},      {6, "Bestshot Mode: Night"},
    {7, "Bestshot Mode: Portrait"},      {8, "Bestshot Mode: Backlight"},   {9, "Bestshot Mode: Sports"},
    {10, "Bestshot Mode: Antishake"},    {11, "Bestshot Mode: Flowers"},    {12, "Bestshot Mode: Candlelight"},
    {13, "Bestshot Mode: Fireworks"},    {14, "Bestshot Mode: Party"},      {15, "Bestshot Mode: Night_Portrait"},
    {16, "Bestshot Mode: Theatre"},      {17, "Bestshot Mode: Action"},     {18, "Bestshot Mode: Augmented Reality"},
};

// The order is shared with kNames in bl_snow_choice and with the consecutive actions 27 to 30; all
// three must change together.
const MenuItem kBlSnowDetection[] = {
    {1, "Backlight Detection on."},
    {2, "Backlight Detection off."},
    {3, "Snow Scene Detection on."},
    {4, "Snow Scene Detection off."},
};

// The third row goes through the same kActionHdr as the other two, with value 3.
const MenuItem kHdr[] = {{1, "Turn HDR on."}, {2, "Turn HDR off."}, {3, "Turn Exposure Metering on."}};

// Searched by menu number, so the order of entries is free, but each menu that next_menu can lead
// to needs one or nothing is printed for it. The separator width is set by hand per menu and does
// not follow the heading's length. Prompts begin with a line end, which leaves an empty line after
// the items, and have none at the end, so the answer is typed on the same line. Zoom has no
// heading here because print_zoom_menu formats it with the current numbers.
const MenuTable kMenus[] = {
    {kMenuMain, 43, "      Camera is in preview/video mode now        ", ITEMS(kMain),
     "\nPlease enter your choice: "},
    {kMenuResolution, 58, "      Camera is in preview/video resolution mode       ", ITEMS(kResolution),
     "\nPlease enter your choice for Preview/Video Resolution: "},
    {kMenuWhiteBalance, 58, "      Camera is in white balance change mode       ", ITEMS(kWhiteBalance),
     "\nPlease enter your choice for White Balance modes: "},
    {kMenuExposureMetering, 58, "      Camera is in exposure metering change mode       ", ITEMS(kExposureMetering),
     "\nPlease enter your choice for exposure metering modes: "},
    {kMenuGetControlValue, 58, "      Camera is in get control value mode       ", ITEMS(kGetControlValue),
     "\nPlease enter your choice for control value you want to get: "},
    {kMenuIso, 58, "      Camera is in ISO change mode       ", ITEMS(kIso),
     "\nPlease enter your choice for iso modes: "},
    {kMenuBrightness, 58, "      Camera is in change brightness mode       ", ITEMS(kBrightness),
     "\nPlease enter your choice for Brightness Change: "},
    {kMenuContrast, 58, "      Camera is in change contrast resolution mode       ", ITEMS(kContrast),
     "\nPlease enter your choice for contrast Change: "},
    {kMenuEv, 43, "      Camera is in EV change mode now       ", ITEMS(kEv),
     "\nPlease enter your choice for EV changes: "},
    {kMenuSaturation, 58, "      Camera is in change saturation mode       ", ITEMS(kSaturation),
     "\nPlease enter your choice for Saturation Change: "},
    {kMenuZoom, 58, nullptr, ITEMS(kZoom), "\nPlease enter your choice for zoom change direction: "},
    {kMenuSharpness, 58, "      Camera is in sharpness change mode       ", ITEMS(kSharpness),
     "\nPlease enter your choice for sharpness modes: "},
    {kMenuLumaAdaptation, 43, "      Camera is in Luma Adaptation change mode now       ", ITEMS(kLumaAdaptation),
     "\nPlease enter your choice for Luma Adaptation changes: "},
    {kMenuBestshot, 43, "      Camera is in set besthot mode now       ", ITEMS(kBestshot),
     "\nPlease enter your choice of Bestshot Mode: "},
    {kMenuBlSnowDetection, 51, "   Camera is in bl_n_snow_detection change mode now", ITEMS(kBlSnowDetection),
     "\nPlease enter your choice: "},
    {kMenuHdr, 51, "   Camera is in HDR change mode now", ITEMS(kHdr), "\nPlease enter your choice: "},
};

}  // namespace

// Choice n is at index n - 1: choice 6 is entry 5, WVGA with 800 by 480. The texts are taken from
// the menu rows, so both show the same wording.
const ResolutionEntry kResolutions[9] = {
    {1, 128, 96, "SQCIF", kResolution[0].text},  {2, 176, 144, "QCIF", kResolution[1].text},
    {3, 320, 240, "QVGA", kResolution[2].text},  {4, 352, 288, "CIF", kResolution[3].text},
    {5, 640, 480, "VGA", kResolution[4].text},   {6, 800, 480, "WVGA", kResolution[5].text},
    {7, 800, 600, "SVGA", kResolution[6].text},  {8, 1024, 768, "XGA", kResolution[7].text},
    {9, 1280, 720, "HD720", kResolution[8].text},
};

// The leading number is not the choice. Choice 1 has 0, and choices 3 and 4 are crossed: Beach has
// 4 and Snow has 3. Choice 2 and those from 5 on have their own number, and 1 does not occur.
// Sorting or renumbering the rows would pair texts with other modes.
const BestshotEntry kBestshotModes[18] = {
    {0, kBestshot[0].text},   {2, kBestshot[1].text},   {4, kBestshot[2].text},   {3, kBestshot[3].text},
    {5, kBestshot[4].text},   {6, kBestshot[5].text},   {7, kBestshot[6].text},   {8, kBestshot[7].text},
    {9, kBestshot[8].text},   {10, kBestshot[9].text},  {11, kBestshot[10].text}, {12, kBestshot[11].text},
    {13, kBestshot[12].text}, {14, kBestshot[13].text}, {15, kBestshot[14].text}, {16, kBestshot[15].text},
    {17, kBestshot[16].text}, {18, kBestshot[17].text},
};

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed.
const MenuTable* find_menu(int menu) {
  for (const MenuTable& t : kMenus)
    if (t.menu == menu) return &t;
  // Reached for a number without an entry. print_menu_text tests for this; print_zoom_menu does
  // not and depends on the zoom entry being present.
  return nullptr;
}
