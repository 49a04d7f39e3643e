// The command-line tool as a user runs it: exit codes, and no output file
// left behind on failure. Native only (POSIX processes and limits).
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the tool through the shell and returns its exit code, or -1 when the shell itself did not
// exit normally. The log has its own temporary directory, so it never mixes with the files under
// test.
int RunTool(const std::string& args, std::string* output = nullptr, const std::string& prefix = "") {
  testfiles::TempDir dir;
  const std::string log = dir.File("log.txt");
  // Both output streams go to the log, so tests can look for error text too. Paths are in single
  // quotes and must not contain one. The prefix runs in the same shell, so limits set there apply
  // to the tool.
  const std::string cmd = prefix + "'" + std::string(QN_PACKBUILD) + "' " + args + " >'" + log + "' 2>&1";
  const int status = std::system(cmd.c_str());
  if (output) {
    const auto bytes = testfiles::ReadFile(log);
    output->assign(bytes.begin(), bytes.end());
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each test gets a new fixture object and with it a fresh directory of inputs.
class PackbuildCli : public testing::Test {
 protected:
  void SetUp() override {
    testfiles::WriteFile(dir_.File("station.exe"), testfiles::Pattern(2048, 1));
    testfiles::WriteFile(dir_.File("zip.img"), testfiles::Pattern(100000, 2));
    testfiles::WriteFile(dir_.File("usb.dll"), testfiles::Pattern(9000, 3));
    testfiles::WriteFile(dir_.File("devices.dat"), testfiles::Pattern(55, 4));
  }
  // Image and output are parameters because the failure tests replace the image.
  std::string PackArgs(const std::string& image, const std::string& out) const {
    return "pack --exe '" + dir_.File("station.exe") + "' --image '" + image + "' --usb '" + dir_.File("usb.dll") +
           "' --devices '" + dir_.File("devices.dat") + "' --out '" + out + "'";
  }
  testfiles::TempDir dir_;
};

TEST_F(PackbuildCli, PackThenList) {
  const std::string out = dir_.File("packed.exe");
  std::string text;
  ASSERT_EQ(RunTool(PackArgs(dir_.File("zip.img"), out), &text), 0) << text;
  EXPECT_NE(text.find("0xAA988BD6"), std::string::npos) << text;
  ASSERT_EQ(RunTool("list '" + out + "'", &text), 0) << text;
  EXPECT_NE(text.find("zip.img"), std::string::npos) << text;
  EXPECT_NE(text.find("AdbWinApi.dll"), std::string::npos) << text;
  EXPECT_NE(text.find("DeviceList.dat"), std::string::npos) << text;
  EXPECT_NE(text.find("100000 bytes"), std::string::npos) << text;

  // A program file that was never packed has no valid trailer, so listing fails with 1. The two
  // calls after it are command-line errors and give 2.
  EXPECT_EQ(RunTool("list '" + dir_.File("station.exe") + "'", &text), 1);
  EXPECT_EQ(RunTool("frobnicate", &text), 2);
  EXPECT_EQ(RunTool("pack --exe x", &text), 2);
}

TEST_F(PackbuildCli, MissingOrUnreadableInputLeavesNoOutput) {
  const std::string out = dir_.File("packed.exe");
  std::string text;
  EXPECT_EQ(RunTool(PackArgs(dir_.File("absent.img"), out), &text), 1);
  EXPECT_NE(text.find("absent.img"), std::string::npos) << text;
  // A directory can be opened for reading, so it is the regular-file check that rejects it.
  EXPECT_EQ(RunTool(PackArgs(dir_.path().string(), out), &text), 1);  // a directory
  EXPECT_FALSE(testfiles::Exists(out));
  EXPECT_FALSE(testfiles::Exists(out + ".partial"));
}

// A write that fails half-way (a file-size limit standing in for a full
// disk): non-zero status, and the partial file is gone.
TEST_F(PackbuildCli, WriteErrorRemovesPartialOutput) {
  const std::string out = dir_.File("packed.exe");
  std::string text;
  // Even with 1024-byte blocks the limit is 40960 bytes, well below the 100000-byte image.
  // Ignoring XFSZ makes the write return an error; otherwise the signal would kill the tool before
  // it could remove the partial file.
  EXPECT_EQ(RunTool(PackArgs(dir_.File("zip.img"), out), &text, "ulimit -f 40; trap '' XFSZ; "), 1) << text;
  EXPECT_FALSE(testfiles::Exists(out));
  EXPECT_FALSE(testfiles::Exists(out + ".partial"));
}

}  // namespace
