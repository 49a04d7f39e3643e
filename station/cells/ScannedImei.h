// The text of the station's hidden scanner field (at most 15 characters).
// The window thread sets it on every change of the field; a worker takes it
// and empties it in one step, so one scanned IMEI serves one phone.
#pragma once

#include <cstddef>

namespace station {

constexpr size_t kScannedImeiMax = 15;

// Window thread: the field's new text (longer texts are cut to 15).
void ScannedImeiSet(const char* text);
// Window thread: empty it (WM_USER+23).
void ScannedImeiClear();
// Copies the text into out (NUL-terminated, out holds at least 16 bytes)
// and returns its length.
size_t ScannedImeiGet(char* out, size_t outSize);
// Worker: copies the text out and empties it in the same step; returns the
// length taken (0 when the field was empty).
size_t ScannedImeiTake(char* out, size_t outSize);

}  // namespace station
