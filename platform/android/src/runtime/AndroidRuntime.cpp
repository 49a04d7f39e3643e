// Registration of native methods with the JVM's own RegisterNatives.
#include <android_runtime/AndroidRuntime.h>

namespace android {

int AndroidRuntime::registerNativeMethods(JNIEnv* env, const char* className,
                                          const JNINativeMethod* methods, int numMethods) {
  jclass clazz = env->FindClass(className);
  if (clazz == nullptr) {
    env->ExceptionClear();
    return -1;
  }
  // A name or signature that the class does not declare fails the whole
  // table with NoSuchMethodError; the caller only sees -1.
  jint result = env->RegisterNatives(clazz, methods, numMethods);
  if (result < 0 || env->ExceptionCheck()) {
    env->ExceptionClear();
    result = -1;
  }
  env->DeleteLocalRef(clazz);
  return result < 0 ? -1 : 0;
}

}  // namespace android
