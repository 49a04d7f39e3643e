// The library's entry: registration of the 23 native methods of
// android/servicemenu/CITTest.
#include "BridgeLog.h"
#include "CitEntryPoints.h"
#include "NativeMethods.h"

#include <android_runtime/AndroidRuntime.h>

namespace {

#define CIT_METHOD(name, signature) \
  { const_cast<char*>(#name), const_cast<char*>(signature), reinterpret_cast<void*>(cit::name) }

const JNINativeMethod kMethods[] = {
    CIT_METHOD(native_Init, "()I"),
    CIT_METHOD(native_Fini, "()I"),
    CIT_METHOD(native_AudioLoopTest, "(II)I"),
    CIT_METHOD(native_AudioLoopgsmTest, "(II)I"),
    CIT_METHOD(native_SetBackLight, "(I)I"),
    CIT_METHOD(native_AdjustTP, "()I"),
    CIT_METHOD(native_SetVibratorOn, "()I"),
    CIT_METHOD(native_SetVibratorOff, "()I"),
    CIT_METHOD(native_SetKeyboardLight, "(I)I"),
    CIT_METHOD(native_SetBatteryLight, "(IIII)I"),
    CIT_METHOD(native_SetFlashLight, "(I)I"),
    CIT_METHOD(native_MemoryDDRTest, "(J)J"),
    CIT_METHOD(native_GetNandMaker, "([B)I"),
    CIT_METHOD(native_onOpenWifiTest, "()I"),
    CIT_METHOD(native_onSendWifiTest, "(I[B[B)I"),
    CIT_METHOD(native_onReceiveWifiTest, "([B[B)I"),
    CIT_METHOD(native_onUpdateWifiTest, "([B)I"),
    CIT_METHOD(native_onCloseWifiTest, "()I"),
    CIT_METHOD(native_SetMusicLight, "(I)I"),
    CIT_METHOD(native_usbchange, "(I)V"),
    CIT_METHOD(native_modemreset, "(I)V"),
    CIT_METHOD(native_downloadmodereset, "(I)V"),
    CIT_METHOD(native_getsprscmversion, "()Ljava/lang/String;"),
};

static_assert(sizeof kMethods / sizeof kMethods[0] == 23, "the class declares 23 natives");

}  // namespace

namespace android {

CIT_EXPORT int register_com_citjni(JNIEnv* env) {
  return AndroidRuntime::registerNativeMethods(env, "android/servicemenu/CITTest", kMethods, 23);
}

}  // namespace android

extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
  JNIEnv* env = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) != JNI_OK) {
    CitLog("GetEnv failed!");
    return -1;
  }
  if (android::register_com_citjni(env) < 0) {
    CitLog("ERROR: native registration failed\n");
    return -1;
  }
  return JNI_VERSION_1_4;
}
