#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include "Capture.h"
#include "LedNodes.h"
#include "TestRoot.h"
#include "Varnoc.h"

using namespace led_nodes;

namespace {

// Descriptors of this process open on files of the root.
int OpenUnder(const std::string& dir) {
  int count = 0;
  DIR* d = opendir("/proc/self/fd");
  while (dirent* e = readdir(d)) {
    char target[PATH_MAX];
    ssize_t n = readlink(("/proc/self/fd/" + std::string(e->d_name)).c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = 0;
    if (std::string(target).rfind(dir + "/", 0) == 0) ++count;
  }
  closedir(d);
  return count;
}

class LedSet : public testing::Test {
 protected:
  testkit::TestRoot root;
  void SetUp() override {
    PTAPI_LED_close();  // the set is process-wide
    for (const char* n : {kKeyboard, kChargeRed, kChargeGreen, kChargeBlue}) root.MakeNode(n);
  }
  void TearDown() override {
    PTAPI_LED_close();
    EXPECT_EQ(OpenUnder(root.Dir()), 0);
  }
};

}  // namespace

TEST_F(LedSet, ChargeLedOnThenOffClosesTheSet) {
  int r = 0;
  EXPECT_EQ(StdoutOf([&] { r = PTAPI_LED_Init(); }), "open all light successfully");
  EXPECT_EQ(r, 1);
  EXPECT_EQ(OpenUnder(root.Dir()), 4);
  EXPECT_EQ(StdoutOf([&] { r = PTAPI_LED_Type('2'); }), "PTAPI_LED_Type fdops == fdtp :2\n");
  EXPECT_EQ(r, 0);

  EXPECT_EQ(StdoutOf([&] { r = PTAPI_LED_Active('1'); }), "open all light successfullyPTAPI_LED_Active,param:1");
  EXPECT_EQ(r, 1);
  EXPECT_EQ(StdoutOf([&] { r = PTAPI_LED_Type('2'); }), "PTAPI_LED_Type :2\nfdops = fdgreen\n");
  EXPECT_EQ(r, 1);
  std::string out = StdoutOf([&] { r = PTAPI_LED_Level('1'); });
  EXPECT_EQ(r, 2);
  EXPECT_EQ(root.Read(kChargeGreen), "1\n");
  EXPECT_NE(out.find("write string is 1\nwrite string is 1\n result is 2 fdops is "), std::string::npos) << out;

  out = StdoutOf([&] { r = PTAPI_LED_Level('0'); });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(root.Read(kChargeGreen), "1\n0\n");
  EXPECT_EQ(out.rfind("write string is 0\n result is 2 fdops is ", 0), 0u) << out;
  EXPECT_EQ(OpenUnder(root.Dir()), 0);
  EXPECT_EQ(root.Read(kKeyboard), "");
}

TEST_F(LedSet, TypeSelectsEachChargeLedAndKeepsItForUnknownCharacters) {
  PTAPI_LED_Active('1');
  EXPECT_EQ(PTAPI_LED_Type('3'), 1);
  EXPECT_EQ(PTAPI_LED_Type('x'), 0);
  EXPECT_EQ(PTAPI_LED_Level('1'), 2);
  EXPECT_EQ(PTAPI_LED_Type('1'), 1);
  EXPECT_EQ(PTAPI_LED_Level(200), 2);  // above '0': on
  EXPECT_EQ(PTAPI_LED_Level(-5), 2);   // negative counts as large: on
  EXPECT_EQ(root.Read(kChargeBlue), "1\n");
  EXPECT_EQ(root.Read(kChargeRed), "1\n1\n");
}

TEST_F(LedSet, KeyboardBacklightThroughActiveZeroAndAfterAClose) {
  EXPECT_EQ(PTAPI_LED_Active('0'), 1);
  EXPECT_EQ(PTAPI_LED_Level('1'), 2);
  EXPECT_EQ(PTAPI_LED_Level('0'), 1);
  EXPECT_EQ(root.Take(kKeyboard), "1\n0\n");
  // A closed set reopens by itself and selects the keyboard light.
  EXPECT_EQ(PTAPI_LED_Level('1'), 2);
  EXPECT_EQ(root.Take(kKeyboard), "1\n");
  EXPECT_EQ(PTAPI_LED_Active('7'), 0);
  EXPECT_EQ(PTAPI_LED_Level('0'), 1);  // '7' left the keyboard light selected
  EXPECT_EQ(root.Take(kKeyboard), "0\n");
  EXPECT_EQ(root.Read(kChargeRed), "");
}

TEST_F(LedSet, MissingChargeLedFailsInitButKeepsTheKeyboard) {
  unlink(root.At(kChargeBlue).c_str());
  int r = 0;
  EXPECT_EQ(StdoutOf([&] { r = PTAPI_LED_Init(); }), "open light error\n");
  EXPECT_EQ(r, -1);
  EXPECT_EQ(PTAPI_LED_Level('1'), 2);
  EXPECT_EQ(root.Read(kKeyboard), "1\n");
}

// Off on a set that could not be opened is a failure, not a success, and
// nothing is written to a descriptor the set does not hold.
TEST_F(LedSet, LevelOnAnUnopenedSetFails) {
  for (const char* n : {kKeyboard, kChargeRed, kChargeGreen, kChargeBlue}) unlink(root.At(n).c_str());
  EXPECT_EQ(PTAPI_LED_Level('1'), -1);
  EXPECT_EQ(PTAPI_LED_Level('0'), -1);
  EXPECT_EQ(PTAPI_LED_Active('1'), 1);
  EXPECT_EQ(PTAPI_LED_Type('2'), 0);  // every field failed alike: the selection equals fdtp
  EXPECT_EQ(PTAPI_LED_Level('0'), -1);
}
