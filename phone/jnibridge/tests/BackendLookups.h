// The 17 lookups of native_Init in their order, and the lines it should
// log for the real backend: the six names it never exports.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// The name is the symbol looked up, and the word is what the failure line prints for it. They
// often differ: ft_cit_leds_bg_light is reported as SetBackLight.
struct Lookup {
  const char* name;
  const char* word;
  bool neverExported;
};

// Keep the order: log lines are compared in sequence, and the binding test pairs row i with entry
// i of its own list.
inline const Lookup kLookups[] = {
    {"ft_cit_leds_bg_light", "SetBackLight", false},       {"ft_cit_leds_muisc_light", "SetMusicLight", true},
    {"ft_cit_leds_kb_light", "SetKeyboardLight", false},   {"ft_cit_AdjustTp", "AdjustTP", false},
    {"ft_cit_vibration_start", "SetVibratorOn", false},    {"ft_cit_vibration_stop", "SetVibratorOff", false},
    {"ft_cit_audio_loop", "AudioLoopTest", false},         {"ft_cit_audio_loop_gsm", "AudioLoopgsmTest", false},
    {"ft_cit_mem_test", "MemoryDDRTest", false},           {"ft_cit_nand_maker", "GetNandMaker", false},
    {"ft_cit_leds_flash_light", "SetFlashLight", false},   {"ft_cit_leds_battery_light", "SetBatteryLight", false},
    {"ft_wifi_hw_open", "ft_cit_open_wifi", true},         {"ft_wifi_hw_tx", "ft_cit_send_wifi", true},
    {"ft_wifi_hw_rx", "ft_cit_receive_wifi", true},        {"ft_wifi_hw_rx_updata", "ft_wifi_hw_rx_updata", true},
    {"ft_wifi_hw_close", "ft_wifi_hw_close", true},
};

// absent[i] tells whether lookup i fails against the real backend.
inline std::vector<std::string> RealBackendInitLines(const std::string& libraryInRoot, std::vector<bool>* absent) {
  std::vector<std::string> lines = {"[com_citjni--com_citjni_init] Enter the function!\n\n"};
  void* lib = dlopen(VARNOC_PATH, RTLD_NOW);
  // A failed open does not stop the function, since it must return a value; each name then counts
  // as missing.
  EXPECT_NE(lib, nullptr) << dlerror();
  for (const Lookup& l : kLookups) {
    bool exported = lib && dlsym(lib, l.name) != nullptr;
    EXPECT_FALSE(l.neverExported && exported) << l.name;
    // One flag is appended per row, so the vector must start empty for its indexes to match
    // kLookups.
    if (absent) absent->push_back(!exported);
    if (!exported) {
      // The tail repeats the loader's own error text, which names the path the bridge opened and
      // not VARNOC_PATH.
      lines.push_back(std::string("[com_citjni--com_citjni_init] get function ") + l.word + " failed, the error = " +
                      libraryInRoot + ": undefined symbol: " + l.name + "\n\n");
    }
  }
  // Without this close the library would stay loaded and spoil later checks that it was unloaded.
  if (lib) dlclose(lib);
  return lines;
}
