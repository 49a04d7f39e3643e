/*
 * Starts a JVM inside the test process, gives the tests its environment and collects what it
 * prints. RunWithJvm has to come first: it installs VmPrint as the JVM's print hook, fills g_env
 * and then runs the tests, which reach it through Env. Printed text gathers in g_out until
 * TakeVmOutput empties it, with one mutex guarding both sides.
 */
#include "JvmHarness.h"

#include <gtest/gtest.h>
#include <stdarg.h>
#include <stdio.h>

#include <mutex>

namespace jvmtest {

namespace {

JavaVM* g_vm = nullptr;
// Valid just on the thread that created the JVM.
JNIEnv* g_env = nullptr;
// The JVM may print from threads of its own while a test takes the text.
std::mutex g_outMu;
std::string g_out;

jint JNICALL VmPrint(FILE* stream, const char* format, va_list args) {
  // Longer messages are cut to 4095 characters in the copy, though the full length is returned.
  char buf[4096];
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(buf, sizeof buf, format, copy);
  va_end(copy);
  {
    std::lock_guard<std::mutex> lock(g_outMu);
    g_out += buf;
  }
  fputs(buf, stream);  // keep it visible in the test's output too
  return n;
}

}  // namespace

JNIEnv* Env() { return g_env; }

std::string TakeVmOutput() {
  std::lock_guard<std::mutex> lock(g_outMu);
  std::string out;
  out.swap(g_out);
  return out;
}

std::string TakeException() {
  jthrowable t = g_env->ExceptionOccurred();
  if (!t) return "";
  // Must precede the calls below, as most JNI functions may not be used while an exception is
  // pending.
  g_env->ExceptionClear();
  jclass cls = g_env->GetObjectClass(t);
  jclass classClass = g_env->FindClass("java/lang/Class");
  jmethodID getName = g_env->GetMethodID(classClass, "getName", "()Ljava/lang/String;");
  auto name = static_cast<jstring>(g_env->CallObjectMethod(cls, getName));
  const char* chars = g_env->GetStringUTFChars(name, nullptr);
  std::string out = chars;
  g_env->ReleaseStringUTFChars(name, chars);
  // The references are dropped by hand because tests call this repeatedly within one local frame.
  g_env->DeleteLocalRef(name);
  g_env->DeleteLocalRef(classClass);
  g_env->DeleteLocalRef(cls);
  g_env->DeleteLocalRef(t);
  return out;
}

int RunWithJvm(int argc, char** argv, const char* classPath, const char* libraryPath) {
  testing::InitGoogleTest(&argc, argv);
  std::string cp = std::string("-Djava.class.path=") + classPath;
  std::string lp = std::string("-Djava.library.path=") + libraryPath;
  // The options point into cp and lp, so both strings must outlive the creation call.
  JavaVMOption options[] = {
      {const_cast<char*>(cp.c_str()), nullptr},
      {const_cast<char*>(lp.c_str()), nullptr},
      {const_cast<char*>("-Xcheck:jni"), nullptr},
      {const_cast<char*>("-Xmx128m"), nullptr},
      {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
      {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&VmPrint)},
  };
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_8;
  args.nOptions = sizeof options / sizeof options[0];
  args.options = options;
  // A misspelt or unsupported option makes creation fail instead of being skipped.
  args.ignoreUnrecognized = JNI_FALSE;
  if (JNI_CreateJavaVM(&g_vm, reinterpret_cast<void**>(&g_env), &args) != JNI_OK) {
    fprintf(stderr, "JNI_CreateJavaVM failed\n");
    return 1;
  }
  // The JVM is left to the process's end: tearing it down buys nothing.
  return RUN_ALL_TESTS();
}

}  // namespace jvmtest
