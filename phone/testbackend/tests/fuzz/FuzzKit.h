// What the backend's fuzz targets share: one device tree for the whole
// run, the steps' own printing silenced, and a check that names the
// property an input broke before it stops the run.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <standin/LogRecorder.h>

#include <string>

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

}  // namespace fuzzkit
