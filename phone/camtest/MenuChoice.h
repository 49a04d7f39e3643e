// From one input character to the next menu and the action to perform.
#pragma once

// The 36 actions of the menus (0: none).
enum Action {
  kActionNone = 0,
  kActionExit = 1,
  kActionResolution = 2,
  kActionWhiteBalance = 3,
  kActionExposureMetering = 4,
  kActionGetControlValue = 5,
  kActionAutoFrameRate = 6,
  kActionIso = 7,
  kActionBrightnessUp = 8,
  kActionBrightnessDown = 9,
  kActionContrastUp = 10,
  kActionContrastDown = 11,
  kActionEvUp = 12,
  kActionEvDown = 13,
  kActionSaturationUp = 14,
  kActionSaturationDown = 15,
  kActionZoom = 16,
  kActionSharpnessUp = 17,
  kActionSharpnessDown = 18,
  kActionYuvSnapshot = 19,
  kActionAntiFlicker = 20,
  kActionSpecialEffect = 21,
  kActionHjr = 22,
  kActionLumaOn = 23,
  kActionLumaOff = 24,
  kActionAutoFocus = 25,
  kActionBestshot = 26,
  kActionBacklightOn = 27,
  kActionBacklightOff = 28,
  kActionSnowOn = 29,
  kActionSnowOff = 30,
  kActionRawSnapshot = 31,
  kActionStrobeFlash = 32,
  kActionLedMode = 33,
  kActionYuv422Snapshot = 34,
  kActionInlineSnapshot = 35,
  kActionHdr = 36,
  kActionLast = kActionHdr,
};

// Letters of either case give 1 to 26, "1" to "9" give 27 to 35, every
// other character (bytes of 0x80 and above too) gives 0.
int decode_choice(int character);

// The menu after this input (kMenuStay: the current one stays). Sets the
// action (0 first); writes the value only for a valid choice of a sub-menu
// that carries one. Some menus print their name line on every input.
int next_menu(int current, int character, int* action, int* value);

// Prints the backlight/snow choice's name and gives its action, or prints
// "Invalidate Id" and gives 0.
int bl_snow_choice(int choice);
