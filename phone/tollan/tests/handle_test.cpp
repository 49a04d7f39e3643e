// HandleTable: registering, removing, the loop pass and its assertions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <LogCapture.h>

#include <vector>

#include "tarvoHandle.h"

namespace {

// Descriptors in the order they were served; global because a callback gets no pointer to the
// test.
std::vector<int> gCalls;
HandleTable gTable;
int gRemoveOnCall = 0;  // a descriptor the callback removes

// The 0 returned lets the pass go on to the next item. The removal request is cleared once used,
// so it happens in one call only.
int32_t RecordCB(int32_t fd, int32_t) {
  gCalls.push_back(fd);
  if (gRemoveOnCall) {
    tarvoHandleDelFD(&gTable, gRemoveOnCall);
    gRemoveOnCall = 0;
  }
  return 0;
}
// The 1 returned ends the pass at this item and becomes the result of tarvoHandleWaitDealFDs.
int32_t EndCB(int32_t fd, int32_t) {
  gCalls.push_back(fd);
  return 1;
}

struct Pipe {
  int fd[2];
  Pipe() { EXPECT_EQ(pipe(fd), 0); }
  ~Pipe() {
    close(fd[0]);
    close(fd[1]);
  }
  // The callbacks never read this byte, so the pipe stays readable in later passes too.
  void Ready() { ASSERT_EQ(write(fd[1], "x", 1), 1); }
  int r() const { return fd[0]; }
};

class HandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    gRemoveOnCall = 0;
    ASSERT_EQ(tarvoHandleInit(&gTable), 1);
  }
};

TEST_F(HandleTest, RefusesMissingArgumentsAndInvalidDescriptors) {
  EXPECT_EQ(tarvoHandleInit(nullptr), 0);
  // Valid descriptors run from 1 to 1023: 0 and -1 lie below, and 1024 is the first number an
  // fd_set of 1024 bits cannot hold.
  for (int fd : {0, -1, 1024, 5000}) {
    EXPECT_EQ(tarvoHandleAddFD(&gTable, fd, RecordCB), 0) << fd;
    EXPECT_EQ(tarvoHandleDelFD(&gTable, fd), 0) << fd;
  }
  EXPECT_EQ(tarvoHandleAddFD(&gTable, 5, nullptr), 0);
  EXPECT_EQ(tarvoHandleAddFD(nullptr, 5, RecordCB), 0);
  EXPECT_EQ(tarvoHandleDelFD(nullptr, 5), 0);
  EXPECT_EQ(gTable.usedItemNum, 0);
  EXPECT_EQ(gTable.maxFd, 0);
  EXPECT_EQ(tarvoHandleWaitDealFDs(nullptr), 1);
}

TEST_F(HandleTest, FreedItemIsReusedFirstAndMaxFdFallsBack) {
  ASSERT_EQ(tarvoHandleAddFD(&gTable, 10, RecordCB), 1);
  ASSERT_EQ(tarvoHandleAddFD(&gTable, 30, RecordCB), 1);
  ASSERT_EQ(tarvoHandleAddFD(&gTable, 20, RecordCB), 1);
  EXPECT_EQ(gTable.maxFd, 30);
  // 30 sits in item 1 and is the highest, so the maximum has to be found again among 10 and 20.
  // The next descriptor, 7, then fills item 1 instead of going behind 20 in item 2.
  ASSERT_EQ(tarvoHandleDelFD(&gTable, 30), 1);
  EXPECT_EQ(gTable.maxFd, 20);
  EXPECT_EQ(gTable.items[1].used, 0);
  EXPECT_TRUE(FD_ISSET(20, &gTable.fdSet));
  EXPECT_FALSE(FD_ISSET(30, &gTable.fdSet));
  ASSERT_EQ(tarvoHandleAddFD(&gTable, 7, RecordCB), 1);
  EXPECT_EQ(gTable.items[1].fd, 7);
  EXPECT_EQ(gTable.usedItemNum, 3);
  // Destroying a table that still has items is a fatal assertion, so all three go first.
  for (int fd : {10, 7, 20}) tarvoHandleDelFD(&gTable, fd);
  EXPECT_EQ(gTable.maxFd, 0);
  tarvoHandleDestroy(&gTable);
}

TEST_F(HandleTest, PassServesReadyItemsInTableOrderAndStopsAtOne) {
  Pipe a, b, c;
  // Registered as c, a, b, so that the order of service can be told from the order in which the
  // pipes were made.
  tarvoHandleAddFD(&gTable, c.r(), RecordCB);
  tarvoHandleAddFD(&gTable, a.r(), EndCB);
  tarvoHandleAddFD(&gTable, b.r(), RecordCB);
  c.Ready();
  b.Ready();
  EXPECT_EQ(tarvoHandleWaitDealFDs(&gTable), 0);
  EXPECT_EQ(gCalls, (std::vector<int>{c.r(), b.r()}));
  gCalls.clear();
  a.Ready();  // c and b still readable: the end in item 1 leaves b unserved
  EXPECT_EQ(tarvoHandleWaitDealFDs(&gTable), 1);
  EXPECT_EQ(gCalls, (std::vector<int>{c.r(), a.r()}));
  for (int fd : {a.r(), b.r(), c.r()}) tarvoHandleDelFD(&gTable, fd);
}

TEST_F(HandleTest, ItemRemovedByACallbackIsNotServed) {
  Pipe a, b;
  tarvoHandleAddFD(&gTable, a.r(), RecordCB);
  tarvoHandleAddFD(&gTable, b.r(), RecordCB);
  a.Ready();
  b.Ready();
  // Both pipes are ready when the pass begins. Serving a in item 0 takes b out, and b must then be
  // skipped although select reported it.
  gRemoveOnCall = b.r();
  EXPECT_EQ(tarvoHandleWaitDealFDs(&gTable), 0);
  EXPECT_EQ(gCalls, (std::vector<int>{a.r()}));
  tarvoHandleDelFD(&gTable, a.r());
}

// A callback closes a descriptor and registers a new one under the same
// number: the old readiness must not be served on the new descriptor.
int gReplaced[2] = {0, 0};
// Removes the target from the table before closing it, since the same number is registered again a
// moment later. pipe() hands out the lowest free numbers, so its read end gets the number just
// closed.
int32_t ReplaceCB(int32_t fd, int32_t) {
  gCalls.push_back(fd);
  int target = gRemoveOnCall;
  tarvoHandleDelFD(&gTable, target);
  close(target);
  EXPECT_EQ(pipe(gReplaced), 0);
  EXPECT_EQ(gReplaced[0], target);  // the lowest free number comes back
  tarvoHandleAddFD(&gTable, gReplaced[0], RecordCB);
  gRemoveOnCall = 0;
  return 0;
}

TEST_F(HandleTest, DescriptorRegisteredDuringThePassWaitsForTheNextPass) {
  Pipe a;
  int b[2];
  ASSERT_EQ(pipe(b), 0);
  tarvoHandleAddFD(&gTable, a.r(), ReplaceCB);
  tarvoHandleAddFD(&gTable, b[0], RecordCB);
  a.Ready();
  ASSERT_EQ(write(b[1], "x", 1), 1);
  // The byte already written keeps b[0] readable after this close. Both numbers of the pair are
  // free once the callback has closed b[0].
  close(b[1]);
  gRemoveOnCall = b[0];
  EXPECT_EQ(tarvoHandleWaitDealFDs(&gTable), 0);  // the new pipe is empty: not served
  EXPECT_EQ(gCalls, (std::vector<int>{a.r()}));
  tarvoHandleDelFD(&gTable, a.r());
  // This is the old number of b[0], which the callback has closed already, so only the new pair is
  // left to close.
  tarvoHandleDelFD(&gTable, gReplaced[0]);
  close(gReplaced[0]);
  close(gReplaced[1]);
}

TEST_F(HandleTest, InterruptedSelectIsLoggedAndGivesZero) {
  testkit::LogCapture log;
  HandleTable bad;
  tarvoHandleInit(&bad);
  int closed;
  {
    Pipe p;
    closed = p.r();
  }
  // Set by hand, past tarvoHandleAddFD, so no item is in use. maxFd has to reach the number too,
  // because select looks no further than the limit it is given.
  FD_SET(closed, &bad.fdSet);  // a closed descriptor: select fails with EBADF
  bad.maxFd = closed;
  EXPECT_EQ(tarvoHandleWaitDealFDs(&bad), 0);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].priority, 6);
  EXPECT_EQ(log.Lines()[0].tag, "tarvo");
  EXPECT_EQ(log.Lines()[0].text.rfind("[tollan-handle] tarvoHandleWaitDealFDs fail, select wrong err=9:", 0), 0u);
}

using HandleDeathTest = HandleTest;

TEST_F(HandleDeathTest, BrokenRulesAreFatalAssertions) {
  // Each death statement runs in a child process, so what it registers never reaches this table
  // and the next one starts empty. Here nine descriptors, 3 to 11, are more than the table holds.
  EXPECT_DEATH(
      {
        for (int fd = 3; fd < 12; ++fd) tarvoHandleAddFD(&gTable, fd, RecordCB);
      },
      "emptyItem != NULL : tarvoHandle : ");
  EXPECT_DEATH(tarvoHandleDelFD(&gTable, 9), "item != NULL : tarvoHandle : ");
  EXPECT_DEATH(
      {
        tarvoHandleAddFD(&gTable, 9, RecordCB);
        tarvoHandleDestroy(&gTable);
      },
      "handle->usedItemNum == 0 : tarvoHandle : ");
}

}  // namespace
