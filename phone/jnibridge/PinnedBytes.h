// One byte array of the application, pinned for the length of one call.
// The backend gets no length, so an array is only handed over when it
// holds at least the bytes the backend may write.
#pragma once

#include <jni.h>

namespace cit {

// What the backend may write into an output array (up to 128 bytes read
// from a node, without a terminator).
inline constexpr jsize kOutputMin = 128;

class PinnedBytes {
 public:
  // Pins the elements when the array is not null and holds minLength bytes.
  PinnedBytes(JNIEnv* env, jbyteArray array, jsize minLength) : env_(env), array_(array) {
    if (array && env->GetArrayLength(array) >= minLength) elements_ = env->GetByteArrayElements(array, nullptr);
  }
  // Released without copy-back unless Release said otherwise first.
  ~PinnedBytes() { Release(false); }
  PinnedBytes(const PinnedBytes&) = delete;
  PinnedBytes& operator=(const PinnedBytes&) = delete;

  bool Pinned() const { return elements_ != nullptr; }
  char* Data() const { return reinterpret_cast<char*>(elements_); }

  // Only what was pinned is released, once.
  void Release(bool copyBack) {
    if (!elements_) return;
    env_->ReleaseByteArrayElements(array_, elements_, copyBack ? 0 : JNI_ABORT);
    elements_ = nullptr;
  }

 private:
  JNIEnv* env_;
  jbyteArray array_;
  jbyte* elements_ = nullptr;
};

}  // namespace cit
