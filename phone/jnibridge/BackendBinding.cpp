#include "BackendBinding.h"

#include "BridgeLog.h"
#include "CitEntryPoints.h"
#include "EntryLock.h"

#include <device/Path.h>

#include <dlfcn.h>

namespace cit {

namespace {

void* g_backend = nullptr;

const char* LoaderError() {
  const char* e = dlerror();
  return e ? e : "unknown reason!";
}

// Stores what the lookup found (or null); false, with its line, when the
// name is missing.
template <typename Entry>
bool Bind(void* handle, const char* name, Entry& entry, const char* missingText) {
  dlerror();
  void* symbol = dlsym(handle, name);
  entry = reinterpret_cast<Entry>(symbol);
  if (symbol) return true;
  CitLog(missingText, kCitJniName, LoaderError());
  return false;
}

#define CIT_MISSING(word) "[%s--com_citjni_init] get function " word " failed, the error = %s\n\n"

}  // namespace

int BindBackend() {
  EntryChange change;
  CitLog("[%s--com_citjni_init] Enter the function!\n\n", kCitJniName);
  void* handle = dlopen(device::Path(kBackendPath).c_str(), RTLD_LAZY);
  if (!handle) {
    CitLog("[%s--com_citjni_init] the error = %s\n\n", kCitJniName, LoaderError());
    CitLog("[%s--com_citjni_init] Could not open %s !\n", kCitJniName, kBackendPath);
    return 0;
  }
  using namespace android;
  bool all = true;
  all &= Bind(handle, "ft_cit_leds_bg_light", SetBackLight, CIT_MISSING("SetBackLight"));
  all &= Bind(handle, "ft_cit_leds_muisc_light", SetMusicLight, CIT_MISSING("SetMusicLight"));
  all &= Bind(handle, "ft_cit_leds_kb_light", SetKeyboardLight, CIT_MISSING("SetKeyboardLight"));
  all &= Bind(handle, "ft_cit_AdjustTp", AdjustTP, CIT_MISSING("AdjustTP"));
  all &= Bind(handle, "ft_cit_vibration_start", SetVibratorOn, CIT_MISSING("SetVibratorOn"));
  all &= Bind(handle, "ft_cit_vibration_stop", SetVibratorOff, CIT_MISSING("SetVibratorOff"));
  all &= Bind(handle, "ft_cit_audio_loop", AudioLoopTest, CIT_MISSING("AudioLoopTest"));
  all &= Bind(handle, "ft_cit_audio_loop_gsm", AudioLoopgsmTest, CIT_MISSING("AudioLoopgsmTest"));
  all &= Bind(handle, "ft_cit_mem_test", MemoryDDRTest, CIT_MISSING("MemoryDDRTest"));
  all &= Bind(handle, "ft_cit_nand_maker", GetNandMaker, CIT_MISSING("GetNandMaker"));
  all &= Bind(handle, "ft_cit_leds_flash_light", SetFlashLight, CIT_MISSING("SetFlashLight"));
  all &= Bind(handle, "ft_cit_leds_battery_light", SetBatteryLight, CIT_MISSING("SetBatteryLight"));
  all &= Bind(handle, "ft_wifi_hw_open", onOpenWifi, CIT_MISSING("ft_cit_open_wifi"));
  all &= Bind(handle, "ft_wifi_hw_tx", onSendWifi, CIT_MISSING("ft_cit_send_wifi"));
  all &= Bind(handle, "ft_wifi_hw_rx", onReceiveWifi, CIT_MISSING("ft_cit_receive_wifi"));
  all &= Bind(handle, "ft_wifi_hw_rx_updata", onUpdateWifi, CIT_MISSING("ft_wifi_hw_rx_updata"));
  all &= Bind(handle, "ft_wifi_hw_close", onCloseWifi, CIT_MISSING("ft_wifi_hw_close"));
  // The entries now point into the new handle; only now may the old go.
  if (g_backend) dlclose(g_backend);
  g_backend = handle;
  return all ? 1 : 0;
}

int UnbindBackend() {
  EntryChange change;
  if (!g_backend) {
    CitLog("[%s--com_citjni_Fini] the ac is null!\n", kCitJniName);
    return 0;
  }
  dlclose(g_backend);
  g_backend = nullptr;
  using namespace android;
  SetBackLight = SetMusicLight = SetKeyboardLight = MemoryDDRTest = SetFlashLight = nullptr;
  AdjustTP = SetVibratorOn = SetVibratorOff = onOpenWifi = onCloseWifi = nullptr;
  AudioLoopInit = AudioLoopFini = GetFlashLightTemp = nullptr;
  AudioLoopTest = AudioLoopgsmTest = nullptr;
  GetNandMaker = onUpdateWifi = nullptr;
  SetBatteryLight = nullptr;
  onSendWifi = nullptr;
  onReceiveWifi = nullptr;
  return 1;
}

}  // namespace cit
