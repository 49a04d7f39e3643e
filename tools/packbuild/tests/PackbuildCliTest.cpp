// The command-line tool as a user runs it: exit codes, and no output file
// left behind on failure. Native only (POSIX processes and limits).
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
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

class PackbuildCli : public testing::Test {
 protected:
  void SetUp() override {
    testfiles::WriteFile(dir_.File("station.exe"), testfiles::Pattern(2048, 1));
    testfiles::WriteFile(dir_.File("zip.img"), testfiles::Pattern(100000, 2));
    testfiles::WriteFile(dir_.File("usb.dll"), testfiles::Pattern(9000, 3));
    testfiles::WriteFile(dir_.File("devices.dat"), testfiles::Pattern(55, 4));
  }
  // The fixture's four inputs, one of them (`option`) replaced by `path`.
  std::string PackArgs(const std::string& out, const std::string& option = "", const std::string& path = "") const {
    std::string args = "pack";
    for (const auto& [opt, name] : kInputs)
      args += " " + std::string(opt) + " '" + (opt == option ? path : dir_.File(name)) + "'";
    return args + " --out '" + out + "'";
  }
  // What the output's folder holds: the inputs and `more`, nothing else.
  std::set<std::string> Expected(std::set<std::string> more = {}) const {
    for (const auto& input : kInputs) more.insert(input.second);
    return more;
  }
  static constexpr std::pair<const char*, const char*> kInputs[] = {
      {"--exe", "station.exe"}, {"--image", "zip.img"}, {"--usb", "usb.dll"}, {"--devices", "devices.dat"}};
  testfiles::TempDir dir_;
};

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Contains(const std::vector<unsigned char>& file, size_t at, const std::vector<unsigned char>& part) {
  return file.size() >= at + part.size() && std::memcmp(file.data() + at, part.data(), part.size()) == 0;
}

TEST_F(PackbuildCli, PackThenList) {
  const std::string out = dir_.File("packed.exe");
  std::string text;
  ASSERT_EQ(RunTool(PackArgs(out), &text), 0) << text;
  EXPECT_NE(text.find("0xAA988BD6"), std::string::npos) << text;
  ASSERT_EQ(RunTool("list '" + out + "'", &text), 0) << text;
  EXPECT_NE(text.find("zip.img"), std::string::npos) << text;
  EXPECT_NE(text.find("AdbWinApi.dll"), std::string::npos) << text;
  EXPECT_NE(text.find("DeviceList.dat"), std::string::npos) << text;
  EXPECT_NE(text.find("100000 bytes"), std::string::npos) << text;

  EXPECT_EQ(RunTool("list '" + dir_.File("station.exe") + "'", &text), 1);
  EXPECT_EQ(RunTool("frobnicate", &text), 2);
  EXPECT_EQ(RunTool("pack --exe x", &text), 2);
}

TEST_F(PackbuildCli, MissingOrUnreadableInputLeavesNoOutput) {
  const std::string out = dir_.File("packed.exe");
  std::string text;
  EXPECT_EQ(RunTool(PackArgs(out, "--image", dir_.File("absent.img")), &text), 1);
  EXPECT_NE(text.find("absent.img"), std::string::npos) << text;
  EXPECT_EQ(RunTool(PackArgs(out, "--image", dir_.path().string()), &text), 1);  // a directory
  EXPECT_EQ(testfiles::NamesIn(dir_.path()), Expected());
}

// A write that fails half-way (a file-size limit standing in for a full
// disk): non-zero status, and the partial file is gone.
TEST_F(PackbuildCli, WriteErrorRemovesPartialOutput) {
  const std::string out = dir_.File("packed.exe");
  std::string text;
  EXPECT_EQ(RunTool(PackArgs(out), &text, "ulimit -f 40; trap '' XFSZ; "), 1) << text;
  EXPECT_EQ(testfiles::NamesIn(dir_.path()), Expected());
}

// An input that sits where a temporary beside the output could be named
// (OUT.partial) is only read: the pack succeeds, the input keeps its bytes
// and stays where it was.
TEST_F(PackbuildCli, InputNamedLikeATemporaryIsOnlyRead) {
  const std::vector<unsigned char> exe = testfiles::ReadFile(dir_.File("station.exe"));
  for (const char* option : {"--exe", "--image"}) {
    const std::string out = dir_.File("x.exe");
    const std::string input = out + ".partial";
    const std::vector<unsigned char> bytes = testfiles::Pattern(3000, 9);
    testfiles::WriteFile(input, bytes);
    std::string text;
    EXPECT_EQ(RunTool(PackArgs(out, option, input), &text), 0) << option << ": " << text;
    EXPECT_EQ(testfiles::ReadFile(input), bytes) << option;
    const std::vector<unsigned char> packed = testfiles::ReadFile(out);
    const bool asExe = !std::strcmp(option, "--exe");
    const std::vector<unsigned char> head = asExe ? bytes : exe;
    const std::vector<unsigned char> image = asExe ? testfiles::ReadFile(dir_.File("zip.img")) : bytes;
    EXPECT_TRUE(Contains(packed, 0, head)) << option;
    EXPECT_TRUE(Contains(packed, head.size() + 8, image)) << option;  // the first record's data
    EXPECT_EQ(RunTool("list '" + out + "'", &text), 0) << option << ": " << text;
    EXPECT_EQ(testfiles::NamesIn(dir_.path()), Expected({"x.exe", "x.exe.partial"})) << option;
    std::remove(out.c_str());
    std::remove(input.c_str());
  }
}

// A link planted beside the output, at a name a temporary could have, is
// never followed: what it points at is untouched (or never made), the link
// stays as it was, and the output is a regular file holding the package.
TEST_F(PackbuildCli, LinkPlantedBesideTheOutputIsNotFollowed) {
  const std::vector<unsigned char> exe = testfiles::ReadFile(dir_.File("station.exe"));
  const std::vector<unsigned char> victimBytes = testfiles::Pattern(500, 8);
  for (const char* target : {"victim.bin", "absent.bin"}) {
    const std::string out = dir_.File("out.exe");
    const std::string link = out + ".partial";
    const std::string victim = dir_.File("victim.bin");
    testfiles::WriteFile(victim, victimBytes);
    ASSERT_EQ(symlink(dir_.File(target).c_str(), link.c_str()), 0) << std::strerror(errno);
    std::string text;
    EXPECT_EQ(RunTool(PackArgs(out), &text), 0) << target << ": " << text;
    EXPECT_EQ(testfiles::ReadFile(victim), victimBytes) << target;
    EXPECT_FALSE(testfiles::Exists(dir_.File("absent.bin"))) << target;
    char pointsAt[4096] = {};
    EXPECT_GT(readlink(link.c_str(), pointsAt, sizeof pointsAt - 1), 0) << target;
    EXPECT_EQ(std::string(pointsAt), dir_.File(target)) << target;
    EXPECT_TRUE(IsRegularFile(out)) << target;
    EXPECT_TRUE(Contains(testfiles::ReadFile(out), 0, exe)) << target;
    EXPECT_EQ(RunTool("list '" + out + "'", &text), 0) << target << ": " << text;
    EXPECT_EQ(testfiles::NamesIn(dir_.path()), Expected({"out.exe", "out.exe.partial", "victim.bin"})) << target;
    std::remove(out.c_str());
    std::remove(link.c_str());
  }
}

// A FIFO as any input, or as the file to list, is refused at once (nothing
// writes to it, so an open that waits would wait for ever). Each run has a
// deadline, so a wait fails its case instead of holding the run.
TEST_F(PackbuildCli, FifoInputIsRefusedWithoutWaiting) {
  const std::string fifo = dir_.File("ff");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const std::string deadline = "timeout -s KILL 20 ";
  const std::string out = dir_.File("packed.exe");
  const std::string refusal = "cannot read " + fifo + ": not a regular file";
  for (const auto& input : kInputs) {
    std::string text;
    EXPECT_EQ(RunTool(PackArgs(out, input.first, fifo), &text, deadline), 1) << input.first << ": " << text;
    EXPECT_NE(text.find(refusal), std::string::npos) << input.first << ": " << text;
    EXPECT_EQ(testfiles::NamesIn(dir_.path()), Expected({"ff"})) << input.first;
  }
  std::string text;
  EXPECT_EQ(RunTool("list '" + fifo + "'", &text, deadline), 1) << text;
  EXPECT_NE(text.find(refusal), std::string::npos) << text;
}

}  // namespace
