// Test main of the executables that change routes or run the daemon: the
// whole process moves into a network namespace of its own first, so no
// route or interface of this machine is touched. Without one (not root)
// nothing runs, and the exit code tells ctest the test was skipped.
#include <gtest/gtest.h>
#include <stdio.h>

#include "TollanHarness.h"

namespace {

// ctest's SKIP_RETURN_CODE of these tests (CMakeLists.txt).
const int kSkipped = 77;

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!tollantest::EnterOwnNetNamespace()) {
    fprintf(stderr, "cannot make a network namespace (root needed); skipped\n");
    return kSkipped;
  }
  return RUN_ALL_TESTS();
}
