// The menus: the state machine from (menu, character) to (next menu,
// action, value), the decoding of input bytes, and the printed menus.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "MenuChoice.h"
#include "MenuPrint.h"
#include "MenuTables.h"
#include "Resolution.h"

namespace {

// Captures at the file descriptor, so fflush first pushes out what stdio still holds and the text
// is then read back. gtest allows one stdout capture at a time, so this must not be called while
// another is open.
std::string StdoutOf(void (*print)(int), int menu) {
  testing::internal::CaptureStdout();
  print(menu);
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// Lies outside the 0..35 that decode_choice returns and differs from -1, so any value next_menu
// writes shows up as a change.
const int kUntouched = -7;

// One row of the state machine: the first two fields go into next_menu, the rest are what must
// come out. The character is an int so that a byte such as 0xC1 arrives as 193 and not as a
// negative char. An action of 0 means nothing is to be done, and such rows also expect the value
// to stay untouched.
struct Step {
  int menu;
  int character;
  int next;
  int action;
  int value;            // kUntouched: not written
  const char* printed;  // what next_menu printed
};

// Per menu: its first and last valid letter, the first invalid one, lower
// case, a digit, "0", the line end and a byte above 0x7F.
const Step kSteps[] = {
    {kMenuMain, 'A', kMenuStay, kActionExit, kUntouched, ""},
    {kMenuMain, 'b', kMenuResolution, 0, kUntouched, ""},
    {kMenuMain, 'L', kMenuZoom, 0, kUntouched, ""},
    {kMenuMain, 'n', kMenuStay, kActionYuvSnapshot, kUntouched, ""},
    {kMenuMain, 'R', kMenuLumaAdaptation, 0, kUntouched, ""},
    {kMenuMain, 'T', kMenuBestshot, 0, kUntouched, ""},
    {kMenuMain, 'U', kMenuBlSnowDetection, 0, kUntouched, ""},
    {kMenuMain, 'V', kMenuStay, kActionRawSnapshot, kUntouched, ""},
    {kMenuMain, 'Z', kMenuStay, kActionInlineSnapshot, kUntouched, ""},
    {kMenuMain, '1', kMenuHdr, 0, kUntouched, ""},
    {kMenuMain, '2', kMenuMain, 0, kUntouched, ""},
    {kMenuMain, '9', kMenuMain, 0, kUntouched, ""},
    {kMenuMain, '0', kMenuMain, 0, kUntouched, ""},
    {kMenuMain, '\n', kMenuMain, 0, kUntouched, ""},
    {kMenuMain, 0xC1, kMenuMain, 0, kUntouched, ""},  // 0xC1 - 0x80 would be 'A'

    {kMenuResolution, 'A', kMenuMain, kActionResolution, 1, "MENU_ID_PREVIEWVIDEORESOLUTIONCHANGE"},
    {kMenuResolution, 'i', kMenuMain, kActionResolution, 9, "MENU_ID_PREVIEWVIDEORESOLUTIONCHANGE"},
    {kMenuResolution, 'J', kMenuResolution, 0, kUntouched, "MENU_ID_PREVIEWVIDEORESOLUTIONCHANGE"},
    {kMenuResolution, '\n', kMenuResolution, 0, kUntouched, "MENU_ID_PREVIEWVIDEORESOLUTIONCHANGE"},
    {kMenuWhiteBalance, 'a', kMenuMain, kActionWhiteBalance, 1, "MENU_ID_WHITEBALANCECHANGE"},
    {kMenuWhiteBalance, 'E', kMenuMain, kActionWhiteBalance, 5, "MENU_ID_WHITEBALANCECHANGE"},
    {kMenuWhiteBalance, 'F', kMenuWhiteBalance, 0, kUntouched, "MENU_ID_WHITEBALANCECHANGE"},
    {kMenuExposureMetering, 'C', kMenuMain, kActionExposureMetering, 3, "MENU_ID_EXPMETERINGCHANGE"},
    {kMenuExposureMetering, 'd', kMenuExposureMetering, 0, kUntouched, "MENU_ID_EXPMETERINGCHANGE"},
    {kMenuGetControlValue, 'G', kMenuMain, kActionGetControlValue, 7, "MENU_ID_GET_CTRL_VALUE"},
    {kMenuGetControlValue, 'H', kMenuGetControlValue, 0, kUntouched, "MENU_ID_GET_CTRL_VALUE"},
    {kMenuIso, 'a', kMenuMain, kActionIso, 1, "MENU_ID_ISOCHANGE"},
    {kMenuIso, 'g', kMenuMain, kActionIso, 7, "MENU_ID_ISOCHANGE"},
    {kMenuIso, '1', kMenuIso, 0, kUntouched, "MENU_ID_ISOCHANGE"},
    {kMenuBrightness, 'A', kMenuMain, kActionBrightnessUp, kUntouched, ""},
    {kMenuBrightness, 'b', kMenuMain, kActionBrightnessDown, kUntouched, ""},
    {kMenuBrightness, 'C', kMenuBrightness, 0, kUntouched, ""},
    {kMenuContrast, 'a', kMenuMain, kActionContrastUp, kUntouched, ""},
    {kMenuContrast, 'B', kMenuMain, kActionContrastDown, kUntouched, ""},
    {kMenuContrast, '0', kMenuContrast, 0, kUntouched, ""},
    {kMenuEv, 'A', kMenuMain, kActionEvUp, kUntouched, ""},
    {kMenuEv, 'B', kMenuMain, kActionEvDown, kUntouched, ""},
    {kMenuEv, 'c', kMenuEv, 0, kUntouched, ""},
    {kMenuSaturation, 'A', kMenuMain, kActionSaturationUp, kUntouched, ""},
    {kMenuSaturation, 'b', kMenuMain, kActionSaturationDown, kUntouched, ""},
    {kMenuSaturation, 0xFF, kMenuSaturation, 0, kUntouched, ""},
    {kMenuZoom, 'A', kMenuMain, kActionZoom, 1, ""},
    {kMenuZoom, 'd', kMenuMain, kActionZoom, 4, ""},
    {kMenuZoom, 'E', kMenuZoom, 0, kUntouched, ""},
    {kMenuSharpness, 'a', kMenuMain, kActionSharpnessUp, kUntouched, ""},
    {kMenuSharpness, 'B', kMenuMain, kActionSharpnessDown, kUntouched, ""},
    {kMenuSharpness, 'c', kMenuSharpness, 0, kUntouched, ""},
    {kMenuLumaAdaptation, 'A', kMenuMain, kActionLumaOn, kUntouched, ""},
    {kMenuLumaAdaptation, 'B', kMenuMain, kActionLumaOff, kUntouched, ""},
    {kMenuLumaAdaptation, '\n', kMenuLumaAdaptation, 0, kUntouched, ""},
    {kMenuBestshot, 'A', kMenuMain, kActionBestshot, 1, ""},
    {kMenuBestshot, 'r', kMenuMain, kActionBestshot, 18, ""},
    {kMenuBestshot, 'S', kMenuBestshot, 0, kUntouched, ""},
    {kMenuBlSnowDetection, 'A', kMenuMain, kActionBacklightOn, kUntouched, "BL_DETECTION_ON"},
    {kMenuBlSnowDetection, 'b', kMenuMain, kActionBacklightOff, kUntouched, "BL_DETECTION_OFF"},
    {kMenuBlSnowDetection, 'C', kMenuMain, kActionSnowOn, kUntouched, "SNOW_DETECTION_ON"},
    {kMenuBlSnowDetection, 'd', kMenuMain, kActionSnowOff, kUntouched, "SNOW_DETECTION_OFF"},
    {kMenuBlSnowDetection, 'E', kMenuBlSnowDetection, 0, kUntouched, "Invalidate Id"},
    {kMenuBlSnowDetection, '\n', kMenuBlSnowDetection, 0, kUntouched, "Invalidate Id"},
    {kMenuHdr, 'A', kMenuMain, kActionHdr, 1, ""},
    {kMenuHdr, 'c', kMenuMain, kActionHdr, 3, ""},
    {kMenuHdr, 'D', kMenuHdr, 0, kUntouched, ""},
    {kMenuHdr, 0x80, kMenuHdr, 0, kUntouched, ""},
    // Not a menu: back to the main one, nothing done.
    {5, 'A', kMenuMain, 0, kUntouched, ""},
    {kMenuStay, 'A', kMenuMain, 0, kUntouched, ""},
};

}  // namespace

// Runs each row of kSteps on its own, so no row depends on the menu an earlier one led to.
TEST(NextMenu, EveryMenuAnswersItsChoices) {
  for (const Step& s : kSteps) {
    // All rows share the same expectations below, so the trace is what tells which row failed.
    SCOPED_TRACE("menu " + std::to_string(s.menu) + " character " + std::to_string(s.character));
    // 99 is no row's expected action, so the rows that expect 0 prove that next_menu writes the
    // action even when there is nothing to do. The value is the opposite case: it starts as the
    // sentinel and must keep it unless the action carries one.
    int action = 99, value = kUntouched;
    // The capture is opened for each row, so that a menu name printed by one step cannot be
    // counted for the next.
    testing::internal::CaptureStdout();
    int next = next_menu(s.menu, s.character, &action, &value);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), s.printed);
    EXPECT_EQ(next, s.next);
    EXPECT_EQ(action, s.action);
    EXPECT_EQ(value, s.value);
  }
}

// Letters of either case 1-26, "1"-"9" 27-35, every other byte 0: bytes of
// 0x80 and above and negative (signed) characters too.
TEST(DecodeChoice, LettersAndDigitsOnly) {
  // The range covers both ways a byte can arrive: as a signed char (-128..127) or as an unsigned
  // one (0..255). The byte 0xC1, for example, is tried as -63 and as 193, and both must give 0.
  for (int c = -128; c < 256; ++c) {
    // The three ranges below do not overlap, so at most one of them replaces this 0. 'c' and 'C'
    // both give 3, '1' gives 27 and '9' gives 35, while '0' falls outside and stays 0.
    int want = 0;
    if (c >= 'a' && c <= 'z') want = c - 'a' + 1;
    if (c >= 'A' && c <= 'Z') want = c - 'A' + 1;
    if (c >= '1' && c <= '9') want = c - '1' + 27;
    // The character is streamed as a number, since many of the values have no printable form.
    EXPECT_EQ(decode_choice(c), want) << c;
  }
}

TEST(PrintMenu, SubMenuAsShown) {
  // The whole text is compared, down to the prompt that ends without a line end. The EV and HDR
  // menus are checked here in full and are therefore not in the table of the next test.
  EXPECT_EQ(StdoutOf(print_menu_text, kMenuEv),
            "\n"
            "===========================================\n"
            "      Camera is in EV change mode now       \n"
            "===========================================\n"
            "\n"
            "A.  Increase EV by one step.\n"
            "B.  Decrease EV by one step.\n"
            "\nPlease enter your choice for EV changes: ");
  // The HDR menu ends in the general prompt, where the EV menu has one of its own.
  EXPECT_EQ(StdoutOf(print_menu_text, kMenuHdr),
            "\n"
            "===================================================\n"
            "   Camera is in HDR change mode now\n"
            "===================================================\n"
            "\n"
            "A.  Turn HDR on.\n"
            "B.  Turn HDR off.\n"
            "C.  Turn Exposure Metering on.\n"
            "\nPlease enter your choice: ");
}

// Separators of 43, 58 or 51; items lettered A on, the 27th main item "1".
TEST(PrintMenu, SeparatorsAndLetters) {
  // The separator is a count of '=' characters. The last item is given with its letter, which also
  // fixes how many items come before it: "R." for Bestshot is the 18th, the same number next_menu
  // returns for 'r' in that menu.
  const struct {
    int menu;
    size_t separator;
    const char* last_item;
  } kMenus[] = {
      {kMenuMain, 43, "1.  Set HDR mode.\n"},
      {kMenuResolution, 58, "I.  Preview/Video Resolution: HD720 <1280x720>\n"},
      {kMenuWhiteBalance, 58, "E.  White Balance - Fluorescent\n"},
      {kMenuExposureMetering, 58, "C.  Exposure Metering - Spot Metering\n"},
      {kMenuGetControlValue, 58, "G.  Get sharpness value\n"},
      {kMenuIso, 58, "G.  ISO: 1600\n"},
      {kMenuBrightness, 58, "B.  Decrease Brightness by one step.\n"},
      {kMenuContrast, 58, "B.  Decrease Contrast by one step.\n"},
      {kMenuSaturation, 58, "B.  Decrease Satuation by one step.\n"},
      {kMenuSharpness, 58, "B.  Decrease Sharpness.\n"},
      {kMenuLumaAdaptation, 43, "B.  Disable Luma Adaptation.\n"},
      {kMenuBestshot, 43, "R.  Bestshot Mode: Augmented Reality\n"},
      {kMenuBlSnowDetection, 51, "D.  Snow Scene Detection off.\n"},
  };
  for (const auto& m : kMenus) {
    std::string text = StdoutOf(print_menu_text, m.menu);
    SCOPED_TRACE(text);
    // The length taken below relies on the text starting with a line end, so the test stops here
    // if it does not.
    ASSERT_EQ(text.compare(0, 1, "\n"), 0);
    // The separator starts at index 1, after the leading line end, so its length is the index of
    // the next line end less one: 43 characters put that line end at 44.
    EXPECT_EQ(text.find('\n', 1) - 1, m.separator);
    EXPECT_NE(text.find(m.last_item), std::string::npos);
    // The upper separator is followed by the heading and not by an empty line, so the search on
    // the left passes over it and finds the lower one. Being equal to the last match also shows
    // that no further separator follows the items.
    EXPECT_EQ(text.find(std::string(m.separator, '=') + "\n\n"), text.rfind(std::string(m.separator, '=')));
  }
  std::string main = StdoutOf(print_menu_text, kMenuMain);
  // The "B.  " at the end shows that the lettering goes on directly after the first item.
  EXPECT_NE(main.find("\nA.  Stop preview/video and exit camera.\nB.  "), std::string::npos);
  // After Z the numbering moves to "1", which decode_choice turns into 27, so the printed label
  // and the accepted input agree.
  EXPECT_NE(main.find("\nZ.  Take Inline Snapshot.\n1.  Set HDR mode.\n\nPlease enter your choice: "),
            std::string::npos);
}

TEST(PrintMenu, ZoomHeadingAndNonMenus) {
  testing::internal::CaptureStdout();
  // The zoom heading shows the first argument as the current position and the other two as the
  // range, so this menu has a function of its own that takes them.
  print_zoom_menu(20, 0, 60);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n" + std::string(58, '=') +
                "\n      Camera is in zoom change mode: 20,  [0..60]        \n" + std::string(58, '=') +
                "\n\nA.  Zoom In one step\nB.  Zoom Out one step\nC.  Zoom In all the way smoothly\n"
                "D.  Zoom Out all the way smoothly\n\nPlease enter your choice for zoom change direction: ");
  // The casts give the list a single element type, which the braced loop needs. The zoom menu
  // prints nothing here because its text comes from print_zoom_menu; 5 is a number inside the
  // range of menus that is not one, as in the last rows of kSteps.
  for (int menu : {5, int(kMenuZoom), int(kMenuStay), -1, 99}) EXPECT_EQ(StdoutOf(print_menu_text, menu), "") << menu;
}

// Valid ids run from 1 to 9, the values the resolution menu returns for A to I, so 0 and 10 are
// the nearest ids on either side that must be refused.
TEST(FindResolution, ById) {
  uint16_t w = 0, h = 0;
  EXPECT_STREQ(find_resolution(2, &w, &h), "QCIF");
  EXPECT_EQ(w, 176);
  EXPECT_EQ(h, 144);
  EXPECT_STREQ(find_resolution(9, &w, &h), "HD720");
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  // Both are set to a size that no lookup above returned, so a refused id that still wrote the
  // width would be noticed.
  w = h = 7;
  EXPECT_EQ(find_resolution(0, &w, &h), nullptr);
  EXPECT_EQ(find_resolution(10, &w, &h), nullptr);
  EXPECT_EQ(w, 7);
}
