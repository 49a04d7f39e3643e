// The same race without a JVM, so that the sanitizers and the 32-bit
// build run it: the natives are called straight, with just enough of a
// JNI environment for the maker's byte array.
#include <jni.h>

#include <cstring>

#include "BackendBinding.h"
#include "FiniRace.h"
#include "LogCapture.h"
#include "NativeMethods.h"

namespace {

// A byte array held here; the environment hands out its bytes in place.
struct HeldBytes {
  std::vector<jbyte> bytes;
};

jsize JNICALL Length(JNIEnv*, jarray a) { return static_cast<jsize>(reinterpret_cast<HeldBytes*>(a)->bytes.size()); }
jbyte* JNICALL Elements(JNIEnv*, jbyteArray a, jboolean* isCopy) {
  if (isCopy) *isCopy = JNI_FALSE;
  return reinterpret_cast<HeldBytes*>(a)->bytes.data();
}
void JNICALL Release(JNIEnv*, jbyteArray, jbyte*, jint) {}

}  // namespace

TEST(CallsDuringFini, EveryCallAnswersAsBoundOrUnboundWithoutAJvm) {
  testkit::TestRoot root;
  testkit::LogCapture log;
  root.Symlink(cit::kBackendPath, VARNOC_PATH);
  finirace::MakeNodes(root);
  JNINativeInterface_ table;
  memset(&table, 0, sizeof table);
  table.GetArrayLength = Length;
  table.GetByteArrayElements = Elements;
  table.ReleaseByteArrayElements = Release;

  auto caller = [&](const std::function<bool()>& keepGoing, finirace::Answers& answers) {
    JNIEnv env;
    env.functions = &table;
    HeldBytes maker{std::vector<jbyte>(finirace::kMakerSize)};
    auto array = reinterpret_cast<jbyteArray>(&maker);
    while (keepGoing()) {
      std::fill(maker.bytes.begin(), maker.bytes.end(), 0);
      finirace::Round r{};
      r.nand = cit::native_GetNandMaker(&env, nullptr, array);
      r.maker.assign(reinterpret_cast<const char*>(maker.bytes.data()), sizeof finirace::kMaker - 1);
      r.backlight = cit::native_SetBackLight(&env, nullptr, finirace::kLevel);
      r.memory = cit::native_MemoryDDRTest(&env, nullptr, finirace::kMemorySize);
      answers.Count(r);
    }
  };
  finirace::Run(
      root, caller, [] { return cit::native_Fini(nullptr, nullptr); },
      [] { return cit::native_Init(nullptr, nullptr); });
  while (cit::UnbindBackend()) {
  }
}
