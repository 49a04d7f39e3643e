// GoogleTest main for test entries whose precondition may be missing on a
// machine: a run in which every selected test was skipped exits with 77,
// which ctest shows as skipped (SKIP_RETURN_CODE 77), never as passed.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  if (rc == 0 && unit.test_to_run_count() > 0 && unit.skipped_test_count() == unit.test_to_run_count()) return 77;
  return rc;
}
