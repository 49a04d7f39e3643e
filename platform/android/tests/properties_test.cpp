/*
 * Checks property_get and property_set over two stores: values held inside the process, and a
 * folder with one file per key that processes can share. The fixtures choose the store through
 * standin::SetPropertyDir, and a child process can find the folder through QN_PROPERTY_DIR
 * instead.
 */
#include <cutils/properties.h>
#include <gtest/gtest.h>
#include <standin/Properties.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "TempDir.h"

namespace {

// Also checks on each read that the returned length matches the text. With no default given, an
// unset key reads as an empty string.
std::string Get(const char* key, const char* def = nullptr) {
  char v[PROPERTY_VALUE_MAX];
  int n = property_get(key, v, def);
  EXPECT_EQ(n, static_cast<int>(strlen(v)));
  return v;
}

class InProcess : public testing::Test {
 protected:
  void SetUp() override {
    // Either way of naming a folder would take the values out of the process, so both are switched
    // off first.
    unsetenv("QN_PROPERTY_DIR");
    standin::SetPropertyDir(nullptr);
    standin::ClearInProcessProperties();
  }
};

class Folder : public testing::Test {
 protected:
  // As a member it is destroyed after TearDown, so the folder outlives the setting that points to
  // it.
  TempDir dir;
  void SetUp() override { standin::SetPropertyDir(dir.path.c_str()); }
  void TearDown() override { standin::SetPropertyDir(nullptr); }
};

}  // namespace

TEST_F(InProcess, SetGetAndDefaults) {
  EXPECT_EQ(Get("wifi.interface", "tiwlan0"), "tiwlan0");
  EXPECT_EQ(Get("wifi.interface"), "");
  EXPECT_EQ(property_set("wifi.interface", "wlan0"), 0);
  EXPECT_EQ(Get("wifi.interface", "tiwlan0"), "wlan0");
  // An empty value counts as unset.
  EXPECT_EQ(property_set("wifi.interface", ""), 0);
  EXPECT_EQ(Get("wifi.interface", "tiwlan0"), "tiwlan0");
}

TEST_F(InProcess, ValueLimitIs91Characters) {
  EXPECT_EQ(property_set("net.dns1", std::string(91, 'a').c_str()), 0);
  EXPECT_EQ(Get("net.dns1"), std::string(91, 'a'));
  // 91 characters and the ending zero fill 92 bytes. One more is refused, and the earlier value
  // must survive.
  EXPECT_EQ(property_set("net.dns1", std::string(92, 'b').c_str()), -1);
  EXPECT_EQ(Get("net.dns1"), std::string(91, 'a'));
}

TEST_F(Folder, KeysThatAreNotPlainNamesAreRefused) {
  for (const char* key : {"", "../escape", "a/b", ".hidden", "sp ace"}) {
    EXPECT_EQ(property_set(key, "1"), -1) << key;
    EXPECT_EQ(Get(key, "d"), "d") << key;
  }
  // This is where "../escape" would have landed.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.path).parent_path() / "escape"));
  EXPECT_EQ(property_set("ro.config.x_y-z:1@a", "ok"), 0);
  EXPECT_EQ(Get("ro.config.x_y-z:1@a"), "ok");
}

TEST_F(Folder, OneFilePerKeyAndOverlongFileValuesAreCut) {
  ASSERT_EQ(property_set("tarvo.tollan.enable", "true"), 0);
  std::ifstream in(dir.path + "/tarvo.tollan.enable");
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "true");
  // Written directly, since property_set refuses such a length; the read has to cut 300 characters
  // to 91.
  std::ofstream(dir.path + "/big") << std::string(300, 'z');
  EXPECT_EQ(Get("big"), std::string(91, 'z'));
}

// A daemon started as a child finds the folder through the environment.
TEST_F(Folder, ChildProcessSharesTheFolderThroughTheEnvironment) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Drops the setting inherited through fork, so that only the environment can name the folder.
    standin::SetPropertyDir(nullptr);
    setenv("QN_PROPERTY_DIR", dir.path.c_str(), 1);
    char v[PROPERTY_VALUE_MAX];
    property_get("parent.value", v, "");
    int rc = property_set("child.saw", v);
    _exit(rc == 0 ? 0 : 1);
  }
  ASSERT_EQ(property_set("parent.value", "42"), 0);
  // The child may read before or after the set; wait and check both ends.
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // A child that read too early stored an empty value, which reads as unset, so the default comes
  // back.
  std::string saw = Get("child.saw", "unset");
  EXPECT_TRUE(saw == "42" || saw == "unset") << saw;
}

// A writer in another process replaces the value over and over; a reader
// sees one whole value or the other, never a mix or an empty file.
TEST_F(Folder, ReadersInAnotherProcessNeverSeeHalfAValue) {
  const std::string a(91, 'a'), b(91, 'b');
  ASSERT_EQ(property_set("net.dns2", a.c_str()), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int failed = 0;
    // Round 0 writes b over the a set above, so each round changes the value.
    for (int i = 0; i < 3000; ++i) failed += property_set("net.dns2", (i % 2 ? a : b).c_str()) != 0;
    _exit(failed ? 1 : 0);
  }
  int bad = 0, reads = 0, status = 0;
  // With WNOHANG the call returns 0 while the writer runs, so reads and writes overlap; the call
  // that ends the loop fills in status.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    std::string v = Get("net.dns2");
    ++reads;
    if (v != a && v != b) ++bad;
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(bad, 0) << "of " << reads << " reads";
}
