// SIM requests through the stand-in library, loaded by its fixed path.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <LogCapture.h>
#include <TestRoot.h>

#include "simPort.h"

namespace {

// Load puts a chosen library at the fixed path and opens it, the test then sends requests that
// answer into out_, and TearDown closes the library again. log_ records from construction on, so
// the expected line counts include whatever the load itself logs.
class SimTest : public ::testing::Test {
 protected:
  void Load(const char* lib) {
    // The link has to exist before the init call, which opens the library by this path.
    root_.Symlink("/system/lib/libpellor.so", lib);
    ASSERT_EQ(tarvoSimRawInit(), 1);
  }
  void TearDown() override {
    tarvoSimRawQuit();
    // The environment belongs to the whole process, so a setting left here would change the
    // answers in later tests.
    unsetenv("QN_PELLOR_RESULT");
    unsetenv("QN_PELLOR_LONG");
  }
  testkit::TestRoot root_;
  testkit::LogCapture log_;
  char out_[TARVO_SIM_BUF_SIZE] = {};
};

TEST_F(SimTest, WithoutLibraryEveryRequestFailsAndOnlyTheLoadIsLogged) {
  // Called without Load, so nothing is at the path. The two requests further down return 0 and add
  // no line of their own.
  EXPECT_EQ(tarvoSimRawInit(), 0);
  ASSERT_EQ(log_.Lines().size(), 1u);
  EXPECT_EQ(log_.Lines()[0].text.rfind("[sim-port] tarvoSimRawInit wrong,  dlopen error=", 0), 0u);
  EXPECT_EQ(tarvoSimGetIMSIRaw(out_), 0);
  EXPECT_EQ(tarvoSimMD5AuthenticationRaw("c", out_), 0);
  EXPECT_EQ(log_.Lines().size(), 1u);
}

TEST_F(SimTest, ImsiIsLoggedButAnswersAndChallengesAreNot) {
  Load(TOLLAN_PELLOR);
  EXPECT_EQ(tarvoSimGetIMSIRaw(out_), 1);
  EXPECT_STREQ(out_, "460031234567890");
  EXPECT_EQ(tarvoSimMD5AuthenticationRaw("chal-123", out_), 1);
  EXPECT_STREQ(out_, "md5:321-lahc");
  EXPECT_EQ(tarvoSimCaveAuthenticationRaw("xyz9", out_), 1);
  EXPECT_STREQ(out_, "cave:9zyx");
  EXPECT_EQ(tarvoSimGetUIMAuthRaw(out_), 1);
  EXPECT_STREQ(out_, "uimauth-5a5a");
  // The complete list is compared, so a line showing a challenge or an answer would fail the test.
  EXPECT_EQ(log_.Texts(), (std::vector<std::string>{
                              "[sim-port] tarvoSimGetIMSIRaw call  begin",
                              "[sim-port] tarvoSimGetIMSIRaw call  end",
                              "[sim-port] tarvoSimGetIMSIRaw get imsi=460031234567890",
                              "[sim-port] tarvoSimMD5AuthenticationRaw call  begin",
                              "[sim-port] tarvoSimMD5AuthenticationRaw call end",
                              "[sim-port] tarvoSimCaveAuthenticationRaw call  begin",
                              "[sim-port] tarvoSimCaveAuthenticationRaw call end",
                              "[sim-port] tarvoSimGetUIMAuthRaw call  begin",
                              "[sim-port] tarvoSimGetUIMAuthRaw call  end",
                          }));
  EXPECT_EQ(tarvoSimMD5AuthenticationRaw(nullptr, out_), 0);
  EXPECT_EQ(tarvoSimGetIMSIRaw(nullptr), 0);
}

TEST_F(SimTest, ResultOtherThanOneFailsWithItsLineAtInformationPriority) {
  Load(TOLLAN_PELLOR);
  // Success is exactly 1: both 0 and the nonzero 2 must fail.
  for (const char* r : {"0", "2"}) {
    setenv("QN_PELLOR_RESULT", r, 1);
    // Clearing drops the load and the previous round, so index 2 is the error line after the begin
    // and end lines.
    log_.Clear();
    EXPECT_EQ(tarvoSimMD5AuthenticationRaw("c", out_), 0);
    ASSERT_EQ(log_.Lines().size(), 3u);
    EXPECT_EQ(log_.Lines()[2].priority, 4);
    EXPECT_EQ(log_.Lines()[2].text, std::string("[sim-port] tarvoSimMD5AuthenticationRaw error ret=") + r);
  }
}

TEST_F(SimTest, TextBeyondTheFrameIsRefused) {
  Load(TOLLAN_PELLOR);
  setenv("QN_PELLOR_LONG", "1", 1);
  EXPECT_EQ(tarvoSimGetIMSIRaw(out_), 0);
  for (const auto& t : log_.Texts()) EXPECT_EQ(t.find("xxxx"), std::string::npos) << t;
}

TEST_F(SimTest, MissingFunctionFailsAloneAndIsLookedUpEachTime) {
  // Loading still succeeds with one function absent; the gap shows when that function is
  // requested.
  Load(TOLLAN_PELLOR_NOCAVE);
  EXPECT_EQ(tarvoSimCaveAuthenticationRaw("c", out_), 0);
  EXPECT_EQ(tarvoSimCaveAuthenticationRaw("c", out_), 0);
  // Two calls give two lines, so the failed lookup is not remembered.
  ASSERT_EQ(log_.Lines().size(), 2u);
  EXPECT_EQ(log_.Lines()[0].priority, 6);
  EXPECT_EQ(log_.Lines()[0].text,
            "[sim-port] tarvoSimCaveAuthenticationRaw wrong,  fmc_cave_authentication is no find");
  EXPECT_EQ(tarvoSimGetIMSIRaw(out_), 1);
}

}  // namespace
