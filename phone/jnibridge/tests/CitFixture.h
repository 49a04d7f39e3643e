// Calls into the bridge through the real JVM: an instance of the
// test-only CITTest, a fresh test root and log per test, the bridge
// unbound before and after each test, and no JNI-check warning allowed.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JvmHarness.h"
#include "LogCapture.h"
#include "TestRoot.h"

// The environment is read when the fixture is constructed, so the JVM must already be running by
// then.
class CitFixture : public testing::Test {
 public:
  JNIEnv* env = jvmtest::Env();
  testkit::TestRoot root;
  testkit::LogCapture log;
  jclass cls = nullptr;
  jobject cit = nullptr;

  void SetUp() override {
    // Local references made during the test belong to this frame and are freed together in
    // TearDown.
    ASSERT_EQ(env->PushLocalFrame(1024), 0);
    cls = env->FindClass("android/servicemenu/CITTest");
    ASSERT_NE(cls, nullptr) << jvmtest::TakeException();
    // AllocObject creates the instance without running a Java constructor.
    cit = env->AllocObject(cls);
    // native_Fini gives 1 when it closed a backend and 0 when none was bound, so the loop stops at
    // the first 0. That last call logs a line, hence the clear below.
    while (Int("native_Fini", "()I")) {
    }
    log.Clear();
  }

  void TearDown() override {
    // Unbinding still needs the class and the object, so it comes before the frame is popped.
    while (Int("native_Fini", "()I")) {
    }
    env->PopLocalFrame(nullptr);
    // Taken after the last JNI calls so that their warnings count too; it also empties the buffer
    // for the next test.
    std::string vm = jvmtest::TakeVmOutput();
    EXPECT_EQ(vm.find("WARNING"), std::string::npos) << vm;
    EXPECT_EQ(vm.find("FATAL"), std::string::npos) << vm;
  }

  jmethodID Method(const char* name, const char* sig) {
    jmethodID m = env->GetMethodID(cls, name, sig);
    EXPECT_NE(m, nullptr) << name << sig;
    return m;
  }

  void NoException(const char* name) { EXPECT_EQ(jvmtest::TakeException(), "") << name; }

  jint Int(const char* name, const char* sig, std::vector<jvalue> args = {}) {
    // The JVM trusts the signature for the number and types of arguments, so the vector must match
    // it exactly.
    jint r = env->CallIntMethodA(cit, Method(name, sig), args.data());
    NoException(name);
    return r;
  }
  jlong Long(const char* name, const char* sig, std::vector<jvalue> args = {}) {
    jlong r = env->CallLongMethodA(cit, Method(name, sig), args.data());
    NoException(name);
    return r;
  }
  void Void(const char* name, const char* sig, std::vector<jvalue> args = {}) {
    env->CallVoidMethodA(cit, Method(name, sig), args.data());
    NoException(name);
  }
  std::u16string String(const char* name, const char* sig) {
    auto s = static_cast<jstring>(env->CallObjectMethodA(cit, Method(name, sig), nullptr));
    NoException(name);
    // A null string gets a text of its own so that it cannot pass for an empty one.
    if (!s) return u"<null>";
    const jchar* chars = env->GetStringChars(s, nullptr);
    // The length is asked for because the characters need not end in zero, and the copy must be
    // made before they are released.
    std::u16string out(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(env->GetStringLength(s)));
    env->ReleaseStringChars(s, chars);
    return out;
  }

  static jvalue I(jint v) {
    jvalue j;
    j.i = v;
    return j;
  }
  static jvalue J(jlong v) {
    jvalue j;
    j.j = v;
    return j;
  }
  static jvalue L(jobject v) {
    jvalue j;
    j.l = v;
    return j;
  }

  jbyteArray Bytes(const std::string& content, jsize size) {
    jbyteArray a = env->NewByteArray(size);
    // The size must be at least the content's length, or the JVM throws. The rest stays zero:
    // "abc" with size 4 gives a terminated string.
    env->SetByteArrayRegion(a, 0, static_cast<jsize>(content.size()), reinterpret_cast<const jbyte*>(content.data()));
    return a;
  }
  std::string Content(jbyteArray a) {
    std::string out(static_cast<size_t>(env->GetArrayLength(a)), '\0');
    env->GetByteArrayRegion(a, 0, static_cast<jsize>(out.size()), reinterpret_cast<jbyte*>(&out[0]));
    return out;
  }

  // Call this before native_Init, which is when the path is opened.
  void UseBackend(const char* library) { root.Symlink("/system/lib/libvarnoc.so", library); }
};
