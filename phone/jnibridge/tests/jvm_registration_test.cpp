// A class that lacks one of the 23 natives: the JVM loads the bridge, the
// registration fails as a whole and the runtime refuses the library.
#include <gtest/gtest.h>

#include "JvmHarness.h"
#include "LogCapture.h"

TEST(JvmRegistration, ClassMissingOneMethodRefusesTheLibrary) {
  JNIEnv* env = jvmtest::Env();
  testkit::LogCapture log;
  jclass cls = env->FindClass("android/servicemenu/CITTest");
  EXPECT_EQ(cls, nullptr);
  EXPECT_EQ(jvmtest::TakeException(), "java.lang.UnsatisfiedLinkError");
  std::vector<standin::LogLine> want = {{6, "CITJni", "ERROR: native registration failed\n"}};
  EXPECT_EQ(log.Lines(), want);
  std::string vm = jvmtest::TakeVmOutput();
  EXPECT_EQ(vm.find("FATAL"), std::string::npos) << vm;
}
