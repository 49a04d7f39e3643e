// Test main of the executables that change routes or run the daemon: the
// whole process moves into a network namespace of its own first, so no
// route or interface of this machine is touched.
#include <gtest/gtest.h>
#include <stdio.h>

#include "TollanHarness.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!tollantest::EnterOwnNetNamespace()) {
    fprintf(stderr, "cannot make a network namespace (root needed); skipping\n");
    return 0;
  }
  return RUN_ALL_TESTS();
}
