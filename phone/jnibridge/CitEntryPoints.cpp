#include "CitEntryPoints.h"

namespace android {

IntStep SetBackLight = nullptr;
IntStep SetMusicLight = nullptr;
IntStep SetKeyboardLight = nullptr;
VoidStep AdjustTP = nullptr;
VoidStep SetVibratorOn = nullptr;
VoidStep SetVibratorOff = nullptr;
TwoIntStep AudioLoopTest = nullptr;
TwoIntStep AudioLoopgsmTest = nullptr;
IntStep MemoryDDRTest = nullptr;
BufferStep GetNandMaker = nullptr;
IntStep SetFlashLight = nullptr;
FourIntStep SetBatteryLight = nullptr;
VoidStep onOpenWifi = nullptr;
IntTwoBufferStep onSendWifi = nullptr;
TwoBufferStep onReceiveWifi = nullptr;
BufferStep onUpdateWifi = nullptr;
VoidStep onCloseWifi = nullptr;
VoidStep AudioLoopInit = nullptr;
VoidStep AudioLoopFini = nullptr;
VoidStep GetFlashLightTemp = nullptr;

}  // namespace android
