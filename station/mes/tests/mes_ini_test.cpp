// "MES.ini": which keys are read when, and what the station makes of them.
// Natively this runs our reader; under Wine the system's private-profile
// functions.
#include "MesConfig.h"
#include "PrivateProfile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#define QN_GETPID _getpid
#else
#include <unistd.h>
#define QN_GETPID getpid
#endif

namespace fs = std::filesystem;

namespace {

// Each test gets its own folder and a default-constructed config_, because gtest builds a new
// fixture object per test. Nothing a test writes or loads reaches the next one, except the
// station's globals.
class MesIniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static counter separates tests within one process; the process ID and the clock reading
    // keep parallel or repeated runs out of each other's folders.
    static std::atomic<int> counter{0};
    dir_ = fs::temp_directory_path() /
           ("mesini-" + std::to_string(QN_GETPID()) + "-" + std::to_string(counter++) + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir_);
    path_ = (dir_ / "MES.ini").string();
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, so leftovers in the
    // temporary folder do not fail a test.
    fs::remove_all(dir_, ec);
  }
  void Write(const std::string& text) {
    // Binary mode keeps the CR LF pairs as written; text mode on Windows would turn each into CR
    // CR LF. Opening also truncates, so a second Write in a test replaces the whole file.
    std::ofstream out(path_, std::ios::binary);
    out << text;
  }

  fs::path dir_;
  std::string path_;
  station::MesConfig config_;
};

}  // namespace

TEST_F(MesIniTest, NoFileMeansOffAndDefaults) {
  EXPECT_FALSE(station::LoadMesConfig(path_.c_str(), config_));
  EXPECT_EQ(config_.Project, "Project");
  EXPECT_FALSE(config_.IsScan);
  EXPECT_TRUE(config_.URLAddress.empty());
}

// The keys after IsConnect carry values that differ from the defaults, so reading any of those
// checked here would show.
TEST_F(MesIniTest, IsConnectZeroReadsOnlyProject) {
  Write("[MES_Interface]\r\nProject=Line7\r\nIsConnect=0\r\nIsScan=1\r\nURLAddress=http://h/\r\nprefix=P\r\n");
  EXPECT_FALSE(station::LoadMesConfig(path_.c_str(), config_));
  EXPECT_EQ(config_.Project, "Line7");
  EXPECT_FALSE(config_.IsScan);
  EXPECT_TRUE(config_.URLAddress.empty());
  EXPECT_TRUE(config_.prefix.empty());
}

// The four files have the key missing, empty, not a number, and present only in another section.
TEST_F(MesIniTest, MissingOrNonNumericIsConnectIsOff) {
  for (const char* body : {"[MES_Interface]\r\nIsScan=1\r\n", "[MES_Interface]\r\nIsConnect=\r\nIsScan=1\r\n",
                           "[MES_Interface]\r\nIsConnect=yes\r\nIsScan=1\r\n", "[Other]\r\nIsConnect=1\r\n"}) {
    Write(body);
    // A fresh object per file, so that a value loaded in one pass cannot hide or cause a failure
    // in the next.
    station::MesConfig config;
    EXPECT_FALSE(station::LoadMesConfig(path_.c_str(), config)) << body;
    EXPECT_FALSE(config.IsScan) << body;
  }
}

TEST_F(MesIniTest, EmptyProjectKeepsDefault) {
  Write("[MES_Interface]\r\nProject=\r\nIsConnect=1\r\n");
  EXPECT_TRUE(station::LoadMesConfig(path_.c_str(), config_));
  EXPECT_EQ(config_.Project, "Project");
}

// The file also tests the syntax: a comment line, a decoy URLAddress in another section, blanks
// around a name and its value, a key in other case, and a quoted value whose quotes are dropped.
// IsConnect=2 shows that 1 is not the only number that turns the interface on.
TEST_F(MesIniTest, EveryKeyWhenConnected) {
  Write(
      "; line settings\r\n"
      "[Other]\r\nURLAddress=http://wrong/\r\n"
      "[MES_Interface]\r\n"
      "Project = Q7 Line 3 \r\n"
      "isconnect=2\r\n"
      "IsScan=1\r\n"
      "URLAddress=http://10.0.0.5:8080/mes/Service?op=1\r\n"
      "SecURLAddress=\"http://10.0.0.6/\"\r\n"
      "parSITE=1000\r\n"
      "parRESOURCE=RES 01\r\n"
      "parOPERATION=FLASH\r\n"
      "parUSER=op1\r\n"
      "parPASSWORD=s3cret\r\n"
      "prefix=QN\r\n"
      "postfix=-X\r\n");
  ASSERT_TRUE(station::LoadMesConfig(path_.c_str(), config_));
  EXPECT_EQ(config_.Project, "Q7 Line 3");
  EXPECT_TRUE(config_.IsScan);
  EXPECT_EQ(config_.URLAddress, "http://10.0.0.5:8080/mes/Service?op=1");
  EXPECT_EQ(config_.SecURLAddress, "http://10.0.0.6/");
  EXPECT_EQ(config_.parSITE, "1000");
  EXPECT_EQ(config_.parRESOURCE, "RES 01");
  EXPECT_EQ(config_.parOPERATION, "FLASH");
  EXPECT_EQ(config_.parUSER, "op1");
  EXPECT_EQ(config_.parPASSWORD, "s3cret");
  EXPECT_EQ(config_.prefix, "QN");
  EXPECT_EQ(config_.postfix, "-X");
}

TEST_F(MesIniTest, TextValuesHoldAtMost1023Characters) {
  const std::string site(1100, 's');
  Write("[MES_Interface]\r\nIsConnect=1\r\nparSITE=" + site + "\r\n");
  ASSERT_TRUE(station::LoadMesConfig(path_.c_str(), config_));
  EXPECT_EQ(config_.parSITE, site.substr(0, 1023));
}

TEST_F(MesIniTest, UrlOf255BytesPassesStartUpAnd256EndsIt) {
  const std::string u255 = "http://mes/" + std::string(255 - 11, 'u');
  char message[1024];

  Write("[MES_Interface]\r\nIsConnect=1\r\nURLAddress=" + u255 + "\r\n");
  ASSERT_TRUE(station::LoadMesConfig(path_.c_str(), config_));
  EXPECT_TRUE(station::CopyMesUrls(config_.URLAddress.c_str(), config_.SecURLAddress.c_str(), message));
  EXPECT_EQ(std::string(station::MesUrl), u255);

  // Loading a 256-byte URL still succeeds; it is CopyMesUrls that refuses it, with the text left
  // in message.
  station::MesConfig longer;
  Write("[MES_Interface]\r\nIsConnect=1\r\nURLAddress=" + u255 + "x\r\n");
  ASSERT_TRUE(station::LoadMesConfig(path_.c_str(), longer));
  EXPECT_FALSE(station::CopyMesUrls(longer.URLAddress.c_str(), longer.SecURLAddress.c_str(), message));
  EXPECT_STREQ(message, station::kMesUrlTooLong);

  // URLAddress is absent here and stays empty, which passes the first length check and lets the
  // second URL's text appear.
  station::MesConfig second;
  Write("[MES_Interface]\r\nIsConnect=1\r\nSecURLAddress=" + u255 + "x\r\n");
  ASSERT_TRUE(station::LoadMesConfig(path_.c_str(), second));
  EXPECT_FALSE(station::CopyMesUrls(second.URLAddress.c_str(), second.SecURLAddress.c_str(), message));
  EXPECT_STREQ(message, station::kMesSecondUrlTooLong);
  // MesUrl is global and outlives the fixture, so it is emptied for the tests that follow.
  station::MesUrl[0] = '\0';
}

// The station opens ".\MES.ini" in its current folder.
TEST_F(MesIniTest, StationPathInCurrentFolder) {
  Write("[MES_Interface]\r\nProject=Here\r\nIsConnect=1\r\nprefix=Z\r\n");
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  station::MesConfig config;
  const bool on = station::LoadMesConfig(".\\MES.ini", config);
  // The current folder belongs to the whole process. It is put back before the checks and before
  // TearDown, since Windows does not remove a folder that is some process's current one.
  fs::current_path(before);
  EXPECT_TRUE(on);
  EXPECT_EQ(config.Project, "Here");
  EXPECT_EQ(config.prefix, "Z");
}

// Keys are read in a fixed order, and nothing after IsConnect when it is 0.
TEST_F(MesIniTest, KeysReadInOrderAndOnlyWhenConnected) {
  std::vector<std::string> keys;
  // The observer holds a reference to the local vector, so it must be unset before the test
  // returns. The checks below are EXPECTs, which do not leave early and skip that.
  station::SetProfileReadObserver([&keys](const char* key) { keys.push_back(key); });

  Write("[MES_Interface]\r\nIsConnect=1\r\n");
  station::LoadMesConfig(path_.c_str(), config_);
  const std::vector<std::string> all = {"Project", "IsConnect", "IsScan", "URLAddress", "SecURLAddress", "parSITE",
                                        "parRESOURCE", "parOPERATION", "parUSER", "parPASSWORD", "prefix", "postfix"};
  EXPECT_EQ(keys, all);

  keys.clear();
  Write("[MES_Interface]\r\nIsConnect=0\r\nIsScan=1\r\n");
  station::LoadMesConfig(path_.c_str(), config_);
  EXPECT_EQ(keys, (std::vector<std::string>{"Project", "IsConnect"}));

  keys.clear();
  // Without a file not even Project is asked for, unlike the IsConnect=0 case above.
  std::remove(path_.c_str());
  station::LoadMesConfig(path_.c_str(), config_);
  EXPECT_TRUE(keys.empty());
  station::SetProfileReadObserver(nullptr);
}
