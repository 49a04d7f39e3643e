/*
 * Checks that the vibrator and camera replacements keep calls in order with their arguments, and
 * return the results a test has chosen.
 */
#include <dastrel/FTCamera.h>
#include <gtest/gtest.h>
#include <hardware_legacy/vibrator.h>
#include <standin/Dastrel.h>
#include <standin/Vibrator.h>

TEST(Vibrator, RecordsCallsAndGivesChosenResults) {
  // Drops calls left by earlier tests, which would upset the count of three below.
  standin::TakeVibratorCalls();
  EXPECT_EQ(vibrator_on(0x0FFFFFFF), 0);
  standin::SetVibratorResults(-5, 7);
  EXPECT_EQ(vibrator_on(10), -5);
  EXPECT_EQ(vibrator_off(), 7);
  auto calls = standin::TakeVibratorCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_TRUE(calls[0].on);
  EXPECT_EQ(calls[0].timeoutMs, 0x0FFFFFFF);
  EXPECT_EQ(calls[1].timeoutMs, 10);
  EXPECT_FALSE(calls[2].on);
  // Puts the results back to 0 for whichever test runs next in this process.
  standin::SetVibratorResults(0, 0);
}

TEST(CameraLibrary, RecordsCallsWithArgumentsAndResults) {
  standin::ResetCamera();
  // The result belongs to this one name; the other two functions called here still return 0.
  standin::SetCameraResult("FTCamera_TakePictureWithAutoFocus_spec", 3);
  EXPECT_EQ(FTCamera_StartPreview(), 0);
  EXPECT_EQ(FTCamera_TakePictureWithAutoFocus_spec(2), 3);
  EXPECT_EQ(FTCamera_TakePictureWithAutoFocus(640, 480), 0);
  auto calls = standin::TakeCameraCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].function, "FTCamera_StartPreview");
  EXPECT_EQ(calls[1].function, "FTCamera_TakePictureWithAutoFocus_spec");
  EXPECT_EQ(calls[1].args, std::vector<long long>{2});
  EXPECT_EQ(calls[2].args, (std::vector<long long>{640, 480}));
}
