/*
 * Checks where log lines end up and in what form. While a LogCapture lives, they are kept as
 * priority, tag and text; otherwise they go to standard error, or to the file that
 * QN_ANDROID_LOG_FILE names.
 */
#include <android/log.h>
#include <gtest/gtest.h>
#include <standin/LogRecorder.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "LogCapture.h"
#include "TempDir.h"

using standin::LogLine;

TEST(AndroidLog, RecordsPriorityTagAndExactText) {
  testkit::LogCapture log;
  __android_log_print(ANDROID_LOG_ERROR, "CITJni", "[%s--x] v=%d \n\n", "com_citjni", -3);
  __android_log_print(ANDROID_LOG_DEBUG, nullptr, "no tag");
  __android_log_write(ANDROID_LOG_INFO, "tarvo", "plain");
  // Error, info and debug are 6, 4 and 3. A null tag comes back empty, and trailing line ends stay
  // in the text.
  std::vector<LogLine> want = {{6, "CITJni", "[com_citjni--x] v=-3 \n\n"}, {3, "", "no tag"}, {4, "tarvo", "plain"}};
  EXPECT_EQ(log.Lines(), want);
}

TEST(AndroidLog, ZeroByteFromPercentCEndsTheText) {
  testkit::LogCapture log;
  __android_log_print(ANDROID_LOG_ERROR, "CITJni", "yyyyy %c", 0);
  ASSERT_EQ(log.Texts().size(), 1u);
  EXPECT_EQ(log.Texts()[0], "yyyyy ");
}

TEST(AndroidLog, LongTextIsCutAtTheBufferSize) {
  testkit::LogCapture log;
  std::string big(3000, 'x');
  __android_log_print(ANDROID_LOG_ERROR, "t", "%s", big.c_str());
  // Of 3000 characters 1023 remain, which with the ending zero fill 1024 bytes.
  EXPECT_EQ(log.Texts().at(0), std::string(1023, 'x'));
}

TEST(AndroidLog, DefaultGoesToStandardErrorWithOneLineEnd) {
  testing::internal::CaptureStderr();
  __android_log_print(ANDROID_LOG_ERROR, "CITJni", "a line\n");
  __android_log_print(ANDROID_LOG_INFO, "tarvo", "b");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("E/CITJni: a line\n"), std::string::npos) << err;
  EXPECT_NE(err.find("I/tarvo: b\n"), std::string::npos) << err;
}

// A child process (a daemon, the JVM) names a file; lines of several
// processes land whole, with line ends and tabs kept.
TEST(AndroidLog, ChildProcessWritesToTheNamedFile) {
  TempDir dir;
  std::string file = dir.path + "/log.txt";
  for (int i = 0; i < 2; ++i) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("QN_ANDROID_LOG_FILE", file.c_str(), 1);
      __android_log_print(ANDROID_LOG_ERROR, "CITJni", "child %d\tline\n\\end", i);
      // _exit skips the exit handlers and the buffered output that fork copied from the parent.
      _exit(0);
    }
    int status = 0;
    // Waiting inside the loop runs the children one after the other, which fixes the order of
    // their lines in the file.
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
  }
  std::vector<LogLine> want = {{6, "CITJni", "child 0\tline\n\\end"}, {6, "CITJni", "child 1\tline\n\\end"}};
  EXPECT_EQ(standin::ReadLogFile(file), want);
}

TEST(AndroidLogDeathTest, AssertLogsFatalAndEndsTheProcess) {
  // This style runs the test program afresh for the death test instead of going on from a bare
  // fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(__android_log_assert("x != NULL", "tarvo", "%s : %s : %d", "x != NULL", "tarvoHandle", 12),
               "F/tarvo: x != NULL : tarvoHandle : 12");
}
