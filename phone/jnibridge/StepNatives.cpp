// The thin test methods: each reads its entry once, calls it at most once
// and turns the backend's result into what the application expects. The
// read and the call hold the entry lock, so that native_Fini cannot close
// the library under them.
#include "BackendBinding.h"
#include "BridgeLog.h"
#include "CitEntryPoints.h"
#include "EntryLock.h"
#include "NativeMethods.h"
#include "PinnedBytes.h"

#include <stdint.h>

namespace cit {

namespace {

// Both arguments must be string literals, since they are joined to the text at compile time; the
// %s left in the result takes kCitJniName. They are separate because the Wi-Fi methods print a
// longer entry name than their own: "onOpenWifiTest" goes with "com_citjni_onOpenWifiTest".
#define CIT_NULL_ENTRY(method, entry) "[%s--com_citjni_" method "] " entry " pointer is null!\n"
// The %d takes the backend's result, so a -1 from the backlight logs
// "[-1--com_citjni_SetBackLight] call SetBackLight function failed!".
#define CIT_CALL_FAILED(word) "[%d--com_citjni_" word "] call " word " function failed!\n"

// Group A: 1 for a backend 0, else 0; an unset entry says nothing.
template <typename Entry, typename... Args>
jint SilentZeroIsSuccess(const Entry& entryPoint, Args... args) {
  EntryCall call;
  Entry entry = entryPoint;
  if (!entry) return 0;
  return entry(args...) == 0 ? 1 : 0;
}

// Group B: as group A, with a line for an unset entry and for a failure.
template <typename Entry, typename... Args>
jint LoggedZeroIsSuccess(const Entry& entryPoint, const char* nullLine, const char* failLine, Args... args) {
  EntryCall call;
  Entry entry = entryPoint;
  if (!entry) {
    CitLog(nullLine, kCitJniName);
    return 0;
  }
  int r = entry(args...);
  if (r == 0) return 1;
  CitLog(failLine, r);
  return 0;
}

// Group C: anything but -1 is success.
template <typename Entry, typename... Args>
bool WifiCall(const Entry& entryPoint, const char* nullLine, Args... args) {
  EntryCall call;
  Entry entry = entryPoint;
  if (!entry) {
    CitLog(nullLine, kCitJniName);
    return false;
  }
  return entry(args...) != -1;
}

}  // namespace

jint native_Init(JNIEnv*, jobject) { return BindBackend(); }
jint native_Fini(JNIEnv*, jobject) { return UnbindBackend(); }

jint native_SetFlashLight(JNIEnv*, jobject, jint v) { return SilentZeroIsSuccess(android::SetFlashLight, v); }
jint native_SetMusicLight(JNIEnv*, jobject, jint v) { return SilentZeroIsSuccess(android::SetMusicLight, v); }
jint native_SetKeyboardLight(JNIEnv*, jobject, jint v) {
  return SilentZeroIsSuccess(android::SetKeyboardLight, v);
}
jint native_SetBatteryLight(JNIEnv*, jobject, jint colour, jint mode, jint on, jint off) {
  return SilentZeroIsSuccess(android::SetBatteryLight, colour, mode, on, off);
}
jint native_AudioLoopTest(JNIEnv*, jobject, jint a, jint b) {
  return SilentZeroIsSuccess(android::AudioLoopTest, a, b);
}
jint native_AudioLoopgsmTest(JNIEnv*, jobject, jint a, jint b) {
  return SilentZeroIsSuccess(android::AudioLoopgsmTest, a, b);
}

jint native_SetBackLight(JNIEnv*, jobject, jint level) {
  return LoggedZeroIsSuccess(android::SetBackLight, CIT_NULL_ENTRY("SetBackLight", "SetBackLight"),
                             CIT_CALL_FAILED("SetBackLight"), level);
}
jint native_AdjustTP(JNIEnv*, jobject) {
  return LoggedZeroIsSuccess(android::AdjustTP, CIT_NULL_ENTRY("AdjustTP", "AdjustTP"), CIT_CALL_FAILED("AdjustTP"));
}
jint native_SetVibratorOn(JNIEnv*, jobject) {
  return LoggedZeroIsSuccess(android::SetVibratorOn, CIT_NULL_ENTRY("SetVibratorOn", "SetVibratorOn"),
                             CIT_CALL_FAILED("SetVibratorOn"));
}
jint native_SetVibratorOff(JNIEnv*, jobject) {
  return LoggedZeroIsSuccess(android::SetVibratorOff, CIT_NULL_ENTRY("SetVibratorOff", "SetVibratorOff"),
                             CIT_CALL_FAILED("SetVibratorOff"));
}

jlong native_MemoryDDRTest(JNIEnv*, jobject, jlong size) {
  EntryCall call;
  android::IntStep entry = android::MemoryDDRTest;
  if (!entry) {
    CitLog(CIT_NULL_ENTRY("MemoryDDRTest", "MemoryDDRTest"), kCitJniName);
    return -1;
  }
  // The backend takes the low 32 bits.
  int r = entry(static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(size))));
  return r >= 0 ? static_cast<jlong>(r) : -1;
}

jint native_GetNandMaker(JNIEnv* env, jobject, jbyteArray out) {
  PinnedBytes buffer(env, out, kOutputMin);
  if (!buffer.Pinned()) return 0;
  EntryCall call;
  android::BufferStep entry = android::GetNandMaker;
  if (!entry) {
    CitLog(CIT_NULL_ENTRY("GetNandMaker", "GetNandMaker"), kCitJniName);
    return 0;
  }
  int r = entry(buffer.Data());
  if (r >= 0) {
    buffer.Release(true);
    return 1;
  }
  CitLog(CIT_CALL_FAILED("GetNandMaker"), r);
  return 0;
}

jint native_onOpenWifiTest(JNIEnv*, jobject) {
  return WifiCall(android::onOpenWifi, CIT_NULL_ENTRY("onOpenWifiTest", "com_citjni_onOpenWifiTest")) ? 1 : 0;
}

jint native_onCloseWifiTest(JNIEnv*, jobject) {
  return WifiCall(android::onCloseWifi, CIT_NULL_ENTRY("onCloseWifiTest", "com_citjni_onCloseWifiTest")) ? 1 : 0;
}

jint native_onSendWifiTest(JNIEnv* env, jobject, jint channel, jbyteArray first, jbyteArray second) {
  // Inputs have no minimum length, but a null array is still refused. Neither array is released
  // with a copy back, so what the backend writes into them does not reach Java.
  PinnedBytes a(env, first, 0);
  if (!a.Pinned()) return 0;
  PinnedBytes b(env, second, 0);
  // Returning here leaves the first array to its destructor, which is why the pins are local
  // objects and not manual calls.
  if (!b.Pinned()) return 0;
  bool ok = WifiCall(android::onSendWifi, CIT_NULL_ENTRY("onSendWifiTest", "com_citjni_onSendWifiTest"), channel,
                     a.Data(), b.Data());
  return ok ? 1 : 0;
}

jint native_onReceiveWifiTest(JNIEnv* env, jobject, jbyteArray in, jbyteArray out) {
  PinnedBytes a(env, in, 0);
  if (!a.Pinned()) return 0;
  // The input may have any length, while the output must hold at least kOutputMin bytes.
  PinnedBytes b(env, out, kOutputMin);
  if (!b.Pinned()) return 0;
  bool ok = WifiCall(android::onReceiveWifi, CIT_NULL_ENTRY("onReceiveWifiTest", "com_citjni_onReceiveWifiTest"),
                     a.Data(), b.Data());
  // The output is copied back just when the call succeeded: a backend -1 leaves the Java array as
  // it was, while -2 counts as success and delivers the bytes.
  b.Release(ok);
  return ok ? 1 : 0;
}

jint native_onUpdateWifiTest(JNIEnv* env, jobject, jbyteArray out) {
  PinnedBytes a(env, out, kOutputMin);
  if (!a.Pinned()) return 0;
  bool ok = WifiCall(android::onUpdateWifi, CIT_NULL_ENTRY("onUpdateWifiTest", "com_citjni_onUpdateWifiTest"),
                     a.Data());
  // As for receiving, the result must be known before the release, because it decides whether the
  // bytes are delivered.
  a.Release(ok);
  return ok ? 1 : 0;
}

}  // namespace cit
