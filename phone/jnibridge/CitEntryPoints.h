// CitEntryPoints: the bridge's exported pointers to the backend's Test
// functions, each null until bound. Seventeen are bound by native_Init;
// AudioLoopInit, AudioLoopFini and GetFlashLightTemp are only cleared.
#pragma once

#define CIT_EXPORT __attribute__((visibility("default")))

namespace android {

using IntStep = int (*)(int);
using VoidStep = int (*)(void);
using TwoIntStep = int (*)(int, int);
using FourIntStep = int (*)(int, int, int, int);
using BufferStep = int (*)(char*);
using TwoBufferStep = int (*)(char*, char*);
using IntTwoBufferStep = int (*)(int, char*, char*);

extern CIT_EXPORT IntStep SetBackLight;
extern CIT_EXPORT IntStep SetMusicLight;
extern CIT_EXPORT IntStep SetKeyboardLight;
extern CIT_EXPORT VoidStep AdjustTP;
extern CIT_EXPORT VoidStep SetVibratorOn;
extern CIT_EXPORT VoidStep SetVibratorOff;
extern CIT_EXPORT TwoIntStep AudioLoopTest;
extern CIT_EXPORT TwoIntStep AudioLoopgsmTest;
extern CIT_EXPORT IntStep MemoryDDRTest;
extern CIT_EXPORT BufferStep GetNandMaker;
extern CIT_EXPORT IntStep SetFlashLight;
extern CIT_EXPORT FourIntStep SetBatteryLight;
extern CIT_EXPORT VoidStep onOpenWifi;
extern CIT_EXPORT IntTwoBufferStep onSendWifi;
extern CIT_EXPORT TwoBufferStep onReceiveWifi;
extern CIT_EXPORT BufferStep onUpdateWifi;
extern CIT_EXPORT VoidStep onCloseWifi;
extern CIT_EXPORT VoidStep AudioLoopInit;
extern CIT_EXPORT VoidStep AudioLoopFini;
extern CIT_EXPORT VoidStep GetFlashLightTemp;

}  // namespace android
