// Steps whose writes meet storage that cannot take them: a full tmpfs, and
// an ext2 file system whose write-back fails (its loop device's image on a
// full tmpfs). Each case runs in a child process that mounts them in a
// mount namespace of its own; a child that cannot make its storage shows
// the case as skipped. What the step left behind is only in the child's
// namespace, so the child prints what the test looks at.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "BoundedChild.h"
#include "OwnMounts.h"
#include "SeamTrace.h"
#include "TestRoot.h"
#include "Varnoc.h"
#include "Wifi.h"

namespace {

constexpr int kBoundMs = 20000;  // the mounts and mke2fs included

class Storage : public testing::Test {
 protected:
  void SetUp() override { s_wifi_push_seq = 0; }
  void TearDown() override { s_wifi_push_seq = 0; }

  // The step in a child that has mounted its storage first.
  bounded::Outcome InChild(const std::function<bool()>& mountStorage, const std::function<int()>& step) {
    return bounded::Run(root.Dir() + "/stdout", [&] { return ownmounts::Enter() && mountStorage(); }, step,
                        kBoundMs);
  }

  // The seam events so far, one line each, for the test to read.
  void PrintEvents() {
    for (const auto& e : trace.Events()) printf("event: %s\n", e.c_str());
  }

  testkit::TestRoot root;
  testkit::SeamTrace trace;  // no command runs, and the flushes are real
};

using FullStorage = Storage;
using WriteBack = Storage;

long long SizeOf(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

}  // namespace

// The chunk stays in no buffer that would take it for written: it gives 0,
// and the file holds nothing of it.
TEST_F(FullStorage, PushedChunkThatFindsNoRoomIsNotCounted) {
  const std::string persist = root.At("/persist");
  const auto o = InChild([&] { return ownmounts::MountFull(persist); }, [&] {
    const int ret = atheros_wifi_push_file(nullptr, nullptr, "abc", 1, 3, 0);
    printf("file holds %lld bytes\n", SizeOf(persist + "/bdata.bin"));
    return ret;
  });
  if (o.skipped) GTEST_SKIP() << "no full file system of the test's own";
  ASSERT_TRUE(o.returned) << o.failure;
  EXPECT_EQ(o.ret, 0);
  EXPECT_NE(o.out.find("data length=3, ret=0:\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("file holds 0 bytes\n"), std::string::npos) << o.out;
}

// The command file takes the command but cannot keep it: no restart into
// a recovery that would find no command.
TEST_F(WriteBack, RecoveryCommandThatIsNotStoredGivesNoRestart) {
  const std::string cache = root.At("/cache"), scratch = root.At("/scratch");
  const auto o = InChild([&] { return ownmounts::MountWithFailingWriteBack(cache, scratch, {"recovery"}); }, [&] {
    const int ret = ft_cit_recover();
    PrintEvents();
    return ret;
  });
  if (o.skipped) GTEST_SKIP() << "no file system with a failing write-back of the test's own";
  ASSERT_TRUE(o.returned) << o.failure;
  EXPECT_EQ(o.ret, -1);
  EXPECT_NE(o.out.find("event: fsync\n"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("event: shell: reboot recovery\n"), std::string::npos) << o.out;
}

TEST_F(WriteBack, CardThatCannotStoreTheTestFileFails) {
  const std::string card = root.At("/external1"), scratch = root.At("/scratch");
  const auto o = InChild([&] { return ownmounts::MountWithFailingWriteBack(card, scratch, {}); },
                         [] { return ft_cit_mmc_test(); });
  if (o.skipped) GTEST_SKIP() << "no file system with a failing write-back of the test's own";
  ASSERT_TRUE(o.returned) << o.failure;
  EXPECT_EQ(o.ret, -1);
  EXPECT_NE(o.out.find("write string :/external1/test.txt\nlen!=strlen(buf)...\n"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("successfully"), std::string::npos) << o.out;
}
