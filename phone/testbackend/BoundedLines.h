// Line by line through a text of the system (the partition table, a
// tool's result file) with a cap on what is read: a node that never ends
// reads as a text that ends at the cap, far beyond any real one.
#pragma once

#include <stdio.h>

class BoundedLines {
 public:
  // Pieces of at most one line that fgets gives; one piece per call.
  static constexpr int kMaxPieces = 65536;

  explicit BoundedLines(FILE* stream) : stream_(stream) {}

  // fgets of the next line, or piece of a longer line; false at the end of
  // the text or of the cap.
  bool Next(char* line, int size) {
    if (left_ == 0) return false;
    --left_;
    return fgets(line, size, stream_) != nullptr;
  }

 private:
  FILE* stream_;
  int left_ = kMaxPieces;
};
