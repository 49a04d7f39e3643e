/*
 * Checks the functions that read and write a node as raw bytes: how much is transferred, what is
 * returned, and which lines go to stdout and to the log. Tests place a node in a scratch root,
 * call one function under a stdout capture and then inspect the buffer or the node.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "Capture.h"
#include "LogCapture.h"
#include "NodeIo.h"
#include "TestRoot.h"

namespace {

class NodeIo : public testing::Test {
 protected:
  testkit::TestRoot root;
  testkit::LogCapture log;
  // /dev/full opens for writing and refuses every byte (ENOSPC).
  bool LinkFullDevice(const std::string& node) {
    // Where the device is absent or not writable the caller skips its test instead of failing it.
    if (access("/dev/full", W_OK) != 0) return false;
    root.Symlink(node, "/dev/full");
    return true;
  }
};

}  // namespace

TEST_F(NodeIo, ReadTakesAtMost128BytesAndLeavesTheRest) {
  std::string content;
  for (int i = 0; i < 200; ++i) content += static_cast<char>('A' + i % 26);
  root.MakeNode("/sys/class/x/value", content);
  char buf[200];
  // The filler shows how far the reader wrote: byte 128 must still be '#', so not even a
  // terminator follows the 128 bytes.
  memset(buf, '#', sizeof buf);
  int n = 0;
  std::string out = StdoutOf([&] { n = ft_read_node("/sys/class/x/value", buf); });
  EXPECT_EQ(n, 128);
  EXPECT_EQ(std::string(buf, 128), content.substr(0, 128));
  EXPECT_EQ(buf[128], '#');
  EXPECT_EQ(out, "");
}

TEST_F(NodeIo, ReadGivesTheShortCountWithoutTerminating) {
  root.MakeNode("/sys/v", "42\n");
  // Seven '#' and the terminator; the 3 bytes read replace the first three and leave the rest, so
  // a caller has to use the returned count.
  char buf[8] = "#######";
  EXPECT_EQ(ft_read_node("/sys/v", buf), 3);
  EXPECT_EQ(std::string(buf, 7), "42\n####");
}

// An empty node reads as end of file, which sets no error number, hence Errno = 0 beside the -1. A
// missing node gives 2, ENOENT. Read failures are printed but not logged.
TEST_F(NodeIo, EmptyOrMissingNodeFailsWithItsLine) {
  root.MakeNode("/sys/empty");
  char buf[130];
  int n = 0;
  EXPECT_EQ(StdoutOf([&] { n = ft_read_node("/sys/empty", buf); }), "/sys/empty, read failed! Errno = 0\n");
  EXPECT_EQ(n, -1);
  EXPECT_EQ(StdoutOf([&] { n = ft_read_node("/sys/none", buf); }), "/sys/none, open to read faild! Errno = 2\n");
  EXPECT_EQ(n, -1);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(NodeIo, WriteTextWholeWithoutLineEnd) {
  root.MakeNode("/sys/t");
  int r = 1;
  EXPECT_EQ(StdoutOf([&] { r = ft_write_node("/sys/t", "3 4 5"); }), "ft write: 3 4 5\n");
  EXPECT_EQ(r, 0);
  EXPECT_EQ(root.Take("/sys/t"), "3 4 5");
  // An empty text counts as a successful write and still prints its line.
  EXPECT_EQ(StdoutOf([&] { r = ft_write_node("/sys/t", ""); }), "ft write: \n");
  EXPECT_EQ(r, 0);
  EXPECT_EQ(root.Read("/sys/t"), "");
}

TEST_F(NodeIo, WriteNeverCreatesANode) {
  int r = 0;
  EXPECT_EQ(StdoutOf([&] { r = ft_write_node("/sys/missing", "1"); }),
            "/sys/missing, open to write failed! Errno = 2\n");
  EXPECT_EQ(r, -1);
  EXPECT_EQ(StdoutOf([&] { r = ft_write_node_int("/sys/missing", 1); }),
            "/sys/missing, open to write failed! Errno = 2\n");
  EXPECT_EQ(r, -1);
  EXPECT_FALSE(root.Exists("/sys/missing"));
  // Two calls failed and printed, but one log line is expected for both together.
  std::vector<standin::LogLine> want = {{3, "FT_CIT", "/sys/missing, open to write failed! Errno = 2\n"}};
  EXPECT_EQ(log.Lines(), want);
}

TEST_F(NodeIo, WriteIntIsPlainDecimal) {
  root.MakeNode("/sys/i");
  // INT_MIN gives the longest text, 11 characters with the sign.
  for (int v : {0, 7, -1, 255, INT_MAX, INT_MIN}) {
    int r = 1;
    std::string out = StdoutOf([&] { r = ft_write_node_int("/sys/i", v); });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(root.Take("/sys/i"), std::to_string(v));
    EXPECT_EQ(out, "ft write: " + std::to_string(v) + "\n");
  }
}

// Errno 28 is ENOSPC. The open succeeds, so the "ft write" line appears before the failure. The
// text writer adds a "write -1 byte" line that the integer writer does not.
TEST_F(NodeIo, RefusedWritesFailWithTheWritesErrorNumber) {
  if (!LinkFullDevice("/sys/full")) GTEST_SKIP() << "no /dev/full";
  int r = 0;
  EXPECT_EQ(StdoutOf([&] { r = ft_write_node("/sys/full", "abc"); }),
            "ft write: abc\n/sys/full, write failed! Errno = 28\nwrite -1 byte\n");
  EXPECT_EQ(r, -1);
  EXPECT_EQ(StdoutOf([&] { r = ft_write_node_int("/sys/full", 12); }),
            "ft write: 12\n/sys/full, write failed! Errno = 28\n");
  EXPECT_EQ(r, -1);
  std::vector<standin::LogLine> want = {{3, "FT_CIT", "/sys/full, write failed! Errno = 28\n"}};
  EXPECT_EQ(log.Lines(), want);
}
