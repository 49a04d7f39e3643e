// The runtime's registration helper for native methods (our own
// declaration), done with the JVM's RegisterNatives.
#pragma once

#include <jni.h>

namespace android {

class AndroidRuntime {
 public:
  // 0 when every method of the table was registered on className;
  // -1 when the class is missing or a name or signature does not match
  // (the pending Java exception is cleared).
  static int registerNativeMethods(JNIEnv* env, const char* className,
                                   const JNINativeMethod* methods, int numMethods);
};

}  // namespace android
