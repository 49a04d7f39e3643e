// The native methods of android/servicemenu/CITTest. The object or class
// they are called on is not used.
#pragma once

#include <jni.h>

namespace cit {

jint native_Init(JNIEnv*, jobject);
jint native_Fini(JNIEnv*, jobject);
jint native_AudioLoopTest(JNIEnv*, jobject, jint, jint);
jint native_AudioLoopgsmTest(JNIEnv*, jobject, jint, jint);
jint native_SetBackLight(JNIEnv*, jobject, jint);
jint native_AdjustTP(JNIEnv*, jobject);
jint native_SetVibratorOn(JNIEnv*, jobject);
jint native_SetVibratorOff(JNIEnv*, jobject);
jint native_SetKeyboardLight(JNIEnv*, jobject, jint);
jint native_SetBatteryLight(JNIEnv*, jobject, jint, jint, jint, jint);
jint native_SetFlashLight(JNIEnv*, jobject, jint);
jlong native_MemoryDDRTest(JNIEnv*, jobject, jlong);
jint native_GetNandMaker(JNIEnv*, jobject, jbyteArray);
jint native_onOpenWifiTest(JNIEnv*, jobject);
jint native_onSendWifiTest(JNIEnv*, jobject, jint, jbyteArray, jbyteArray);
jint native_onReceiveWifiTest(JNIEnv*, jobject, jbyteArray, jbyteArray);
jint native_onUpdateWifiTest(JNIEnv*, jobject, jbyteArray);
jint native_onCloseWifiTest(JNIEnv*, jobject);
jint native_SetMusicLight(JNIEnv*, jobject, jint);

void native_usbchange(JNIEnv*, jobject, jint);
void native_modemreset(JNIEnv*, jobject, jint);
void native_downloadmodereset(JNIEnv*, jobject, jint);
jstring native_getsprscmversion(JNIEnv*, jobject);

}  // namespace cit
