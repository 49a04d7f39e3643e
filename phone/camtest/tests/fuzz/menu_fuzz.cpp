// Every input byte in every menu: the next menu is always a menu (or the
// "stays" answer), the action one of the 36, the value written only with an
// action that carries one, and the decoded choice in 0..35.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "MenuChoice.h"
#include "MenuTables.h"

namespace {

bool IsMenu(int m) { return find_menu(m) != nullptr; }

bool CarriesValue(int action) {
  return action == kActionResolution || action == kActionWhiteBalance || action == kActionExposureMetering ||
         action == kActionGetControlValue || action == kActionIso || action == kActionZoom ||
         action == kActionBestshot || action == kActionHdr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Some menus print their name on every input.
  if (!freopen("/dev/null", "w", stdout)) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks where to start, non-menus included.
  int current = static_cast<int>(data[0] % 20) - 1;
  for (size_t i = 1; i < size; ++i) {
    const int c = data[i];
    const int choice = decode_choice(c);
    if (choice < 0 || choice > 35) abort();
    if (c >= 0x80 && choice != 0) abort();
    int action = -1, value = -1;
    const int next = next_menu(current, c, &action, &value);
    if (next != kMenuStay && !IsMenu(next)) abort();
    if (action < kActionNone || action > kActionLast) abort();
    if (value != -1 && !(action != kActionNone && CarriesValue(action) && value == choice)) abort();
    if (next == kMenuStay && (current != kMenuMain || action == kActionNone)) abort();
    // An invalid choice in a sub-menu keeps it, with nothing done.
    if (IsMenu(current) && current != kMenuMain && next == current && action != kActionNone) abort();
    current = next == kMenuStay ? current : next;
  }
  return 0;
}
