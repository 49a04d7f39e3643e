// FM radio steps: the phone's FM radio application does the work; the
// backend starts it under a test property and drives it with key events.
#include "Export.h"

#include <device/Shell.h>

#include <stdio.h>

extern "C" int fm_get_frequent(void);

namespace {

// The phone's FM radio application, as package/activity (a build setting,
// checked to be a plain component name).
constexpr char kFmRadioComponent[] = QN_FM_RADIO_COMPONENT;

void InjectKey(int code) {
  char command[32];
  snprintf(command, sizeof command, "input keyevent %d", code);
  device::Shell(command);
}

}  // namespace

FT_EXPORT int fm_open(void) {
  device::Shell("setprop fm.ft-test-enable true");
  char command[128];
  snprintf(command, sizeof command, "am start -n %s", kFmRadioComponent);
  device::Shell(command);
  return 0;
}

FT_EXPORT int fm_close(void) {
  device::Shell("setprop fm.ft-test-enable false");
  InjectKey(9);
  return 0;
}

FT_EXPORT int fm_audio_device(void) {
  InjectKey(8);
  return 0;
}

FT_EXPORT int fm_set_frequent(int code) {
  if (code >= 10 && code <= 14) InjectKey(code);
  return 0;
}

FT_EXPORT int fm_adjust_volume(int code) {
  if (code >= 29 && code <= 43) InjectKey(code);
  return 0;
}

FT_EXPORT int ft_cit_fm_open(void) { return fm_open(); }
FT_EXPORT int ft_cit_fm_close(void) { return fm_close(); }
FT_EXPORT int ft_cit_fm_audio_device(void) { return fm_audio_device(); }
FT_EXPORT int ft_cit_fm_set_frequency(int code) { return fm_set_frequent(code); }
FT_EXPORT int ft_cit_fm_adjust_volume(int code) { return fm_adjust_volume(code); }

FT_EXPORT int ft_cit_fm_get_frequency(char* out) {
  if (out) sprintf(out, "%d", fm_get_frequent());
  return 0;
}
