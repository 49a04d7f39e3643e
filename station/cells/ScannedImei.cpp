/*
 * Keeps one IMEI text behind a mutex, so that setting, reading and taking it from different
 * threads never mix two texts.
 */
#include "ScannedImei.h"

#include <cstring>
#include <mutex>

namespace station {
namespace {
std::mutex g_lock;
char g_text[kScannedImeiMax + 1] = {};

// The caller must hold g_lock. Longer text is cut to fit: an 8-byte buffer gets 7 characters and
// the terminator.
size_t CopyOut(char* out, size_t outSize) {
  if (!out || outSize == 0) return 0;
  size_t n = std::strlen(g_text);
  if (n > outSize - 1) n = outSize - 1;
  std::memcpy(out, g_text, n);
  out[n] = '\0';
  return n;
}
}  // namespace

void ScannedImeiSet(const char* text) {
  std::lock_guard<std::mutex> hold(g_lock);
  size_t n = text ? std::strlen(text) : 0;
  if (n > kScannedImeiMax) n = kScannedImeiMax;
  if (n) std::memcpy(g_text, text, n);
  g_text[n] = '\0';
}

void ScannedImeiClear() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_text[0] = '\0';
}

size_t ScannedImeiGet(char* out, size_t outSize) {
  std::lock_guard<std::mutex> hold(g_lock);
  return CopyOut(out, outSize);
}

size_t ScannedImeiTake(char* out, size_t outSize) {
  // One lock spans copy and clearing, so no newly set text can be erased unread between them.
  std::lock_guard<std::mutex> hold(g_lock);
  const size_t n = CopyOut(out, outSize);
  g_text[0] = '\0';
  return n;
}

}  // namespace station
