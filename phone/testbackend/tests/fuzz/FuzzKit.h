// What the backend's fuzz targets share: one device tree for the whole
// run, the steps' own printing silenced, and a check that names the
// property an input broke before it stops the run.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <standin/LogRecorder.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "TestRoot.h"

namespace fuzzkit {

// Made on first use (in memory where the machine has a memory file
// system: every input rewrites files), removed when the run ends normally.
inline testkit::TestRoot& Root() {
  static testkit::TestRoot* root = [] {
    if (access("/dev/shm", W_OK) == 0) setenv("TMPDIR", "/dev/shm", 1);
    return new testkit::TestRoot;
  }();
  static const int removal = atexit([] { delete root; });
  (void)removal;
  return *root;
}

// The steps' printed and logged lines are of no interest to a target that
// does not look at them (TakeLogLines empties the log's record).
inline void QuietStdout() {
  if (!freopen("/dev/null", "w", stdout)) abort();
  standin::StartLogRecording();
}

// The usual start of a target: the tree made, the steps quiet.
inline int Start() {
  Root();
  QuietStdout();
  return 0;
}

inline void Check(bool ok, const char* property) {
  if (ok) return;
  fprintf(stderr, "property broken: %s\n", property);
  abort();
}

// The lowest free descriptor: a step that leaves one open moves it.
inline int LowestFreeFd() {
  int fd = dup(0);
  Check(fd >= 0, "a descriptor is free");
  close(fd);
  return fd;
}

// The file at the fixed path holds exactly these bytes.
inline void PutFile(const std::string& fixedPath, const void* data, size_t size) {
  FILE* f = fopen(Root().At(fixedPath).c_str(), "wb");
  if (!f) {
    Root().MakeNode(fixedPath);
    f = fopen(Root().At(fixedPath).c_str(), "wb");
  }
  Check(f != nullptr, "the test tree takes the file");
  if (size > 0) Check(fwrite(data, 1, size, f) == size, "the test tree takes the file");
  fclose(f);
}

// The file at the fixed path holds the bytes, or is gone when `missing`.
inline void PutOrRemove(const std::string& fixedPath, const std::string& content, bool missing) {
  if (missing) {
    remove(Root().At(fixedPath).c_str());
  } else {
    PutFile(fixedPath, content.data(), content.size());
  }
}

// The text cut as a line reader with a buffer of max + 1 bytes cuts it:
// each piece ends after a line end or after max characters, and is seen
// as text up to its first zero byte.
inline std::vector<std::string> LinePieces(const std::string& text, size_t max) {
  std::vector<std::string> pieces;
  for (size_t at = 0; at < text.size();) {
    size_t end = at;
    while (end < text.size() && end - at < max) {
      if (text[end++] == '\n') break;
    }
    const std::string piece = text.substr(at, end - at);
    pieces.push_back(piece.substr(0, piece.find('\0')));
    at = end;
  }
  return pieces;
}

// A caller's buffer that was filled with kUntouched before the step: it
// holds the text and its terminator when `written`, and nothing else in it
// has changed.
inline constexpr char kUntouched = 0x55;
inline void CheckBuffer(const char* buffer, size_t size, bool written, const std::string& text,
                        const char* property) {
  size_t from = 0;
  if (written) {
    Check(text.size() < size && text.compare(0, text.size(), buffer, text.size()) == 0 && buffer[text.size()] == '\0',
          property);
    from = text.size() + 1;
  }
  for (size_t i = from; i < size; ++i) Check(buffer[i] == kUntouched, "nothing past the text is touched");
}

// The rest of the input after its first byte.
inline std::string Rest(const uint8_t* data, size_t size) {
  return size > 1 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : "";
}

inline bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace fuzzkit
