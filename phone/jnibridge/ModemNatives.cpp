// JNI side of the modem methods.
#include "ModemMethods.h"
#include "NativeMethods.h"

namespace cit {

void native_usbchange(JNIEnv*, jobject, jint target) { modem::UsbChange(target); }
void native_modemreset(JNIEnv*, jobject, jint on) { modem::ModemReset(on); }
void native_downloadmodereset(JNIEnv*, jobject, jint enter) { modem::DownloadModeReset(enter); }

jstring native_getsprscmversion(JNIEnv* env, jobject) {
  std::string raw = modem::ReadSoftwareVersion();
  // The reply is the modem's raw bytes, not modified UTF-8: one character
  // per byte, so that no byte sequence can abort the application.
  jchar chars[modem::kVersionMax];
  for (size_t i = 0; i < raw.size(); ++i) chars[i] = static_cast<unsigned char>(raw[i]);
  return env->NewString(chars, static_cast<jsize>(raw.size()));
}

}  // namespace cit
