// One real JVM per test process, created with -Xcheck:jni on the main
// thread before the tests run; the tests use it from that thread.
#pragma once

#include <jni.h>

#include <string>

namespace jvmtest {

// Creates the JVM with the class path and the library path, runs the tests.
int RunWithJvm(int argc, char** argv, const char* classPath, const char* libraryPath);

JNIEnv* Env();

// What the JVM printed (warnings of the JNI checks among it) since the
// last call.
std::string TakeVmOutput();

// The text of a pending exception's class, cleared; "" when none.
std::string TakeException();

}  // namespace jvmtest
