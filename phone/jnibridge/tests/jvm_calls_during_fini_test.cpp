// An application that ends its screen while test threads still call: the
// calls go through the JVM from threads of their own, the real backend
// is unbound and bound again under them.
#include "CitFixture.h"
#include "FiniRace.h"

namespace {

class CallsDuringFini : public CitFixture {};

}  // namespace

TEST_F(CallsDuringFini, EveryCallAnswersAsBoundOrUnbound) {
  UseBackend(VARNOC_PATH);
  finirace::MakeNodes(root);
  JavaVM* vm = nullptr;
  ASSERT_EQ(env->GetJavaVM(&vm), JNI_OK);
  jobject shared = env->NewGlobalRef(cit);
  jmethodID nand = Method("native_GetNandMaker", "([B)I");
  jmethodID backlight = Method("native_SetBackLight", "(I)I");
  jmethodID memory = Method("native_MemoryDDRTest", "(J)J");

  auto caller = [&](const std::function<bool()>& keepGoing, finirace::Answers& answers) {
    JNIEnv* own = nullptr;
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&own), nullptr) != JNI_OK) {
      answers.Odd("no JVM thread");
      return;
    }
    // The bridge never raises an exception.
    auto noException = [&](const char* method) {
      if (!own->ExceptionCheck()) return;
      own->ExceptionClear();
      answers.Odd(std::string("exception from ") + method);
    };
    const std::vector<jbyte> zeros(finirace::kMakerSize);
    jbyteArray maker = own->NewByteArray(finirace::kMakerSize);
    while (keepGoing()) {
      own->SetByteArrayRegion(maker, 0, finirace::kMakerSize, zeros.data());
      finirace::Round r{};
      r.nand = own->CallIntMethod(shared, nand, maker);
      noException("GetNandMaker");
      r.maker.assign(sizeof finirace::kMaker - 1, '\0');
      own->GetByteArrayRegion(maker, 0, static_cast<jsize>(r.maker.size()), reinterpret_cast<jbyte*>(&r.maker[0]));
      r.backlight = own->CallIntMethod(shared, backlight, finirace::kLevel);
      noException("SetBackLight");
      r.memory = own->CallLongMethod(shared, memory, finirace::kMemorySize);
      noException("MemoryDDRTest");
      answers.Count(r);
    }
    own->DeleteLocalRef(maker);
    vm->DetachCurrentThread();
  };
  finirace::Run(
      root, caller, [&] { return Int("native_Fini", "()I"); }, [&] { return Int("native_Init", "()I"); });
  env->DeleteGlobalRef(shared);
}
