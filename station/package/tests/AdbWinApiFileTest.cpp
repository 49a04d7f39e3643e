/*
 * Exercises extraction and deletion of the library file, first against a real temporary directory
 * and then through a fake call table. The fixture points TEMP at its own directory, so the code
 * under test resolves its path there, and restores both TEMP and the platform's table afterwards.
 * The fake table records what was opened and closed and can fail a chosen step, which reaches
 * errors a real disk would not readily produce.
 */
#include "AdbWinApiFile.h"
#include "TempFileOps.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace station;
using Bytes = std::vector<unsigned char>;

namespace {

class AdbWinApiFile : public testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TEMP");
    hadTemp_ = old != nullptr;
    if (old) oldTemp_ = old;
    testfiles::SetEnv("TEMP", dir_.path().string().c_str());
  }
  void TearDown() override {
    // Runs even after a fatal assertion, so a fake table cannot leak into the next test.
    SetTempFileOps(nullptr);
    testfiles::SetEnv("TEMP", hadTemp_ ? oldTemp_.c_str() : nullptr);
  }
  std::string LibraryFile() const { return dir_.File("AdbWinApi.dll"); }

  testfiles::TempDir dir_;
  bool hadTemp_ = false;
  std::string oldTemp_;
};

// An older, longer library left in TEMP keeps none of its bytes: the file
// holds exactly the packaged ones, none at all for a package without it.
TEST_F(AdbWinApiFile, WritesOverLongerFileToExactlyThePackagedBytes) {
  // 5000 old bytes against 1200 new ones: without cutting the file, 3800 'Z' bytes would remain
  // behind the library.
  testfiles::WriteFile(LibraryFile(), Bytes(5000, 'Z'));
  const Bytes lib = testfiles::Pattern(1200, 8);
  ASSERT_EQ(ExtractAdbWinApi(lib.data(), static_cast<uint32_t>(lib.size())), 0);
  EXPECT_EQ(testfiles::ReadFile(LibraryFile()), lib);
  // The path is joined with a backslash on every platform; native builds turn it into a slash only
  // when opening or deleting.
  EXPECT_EQ(std::string(AdbWinApiPath()), dir_.path().string() + "\\AdbWinApi.dll");

  ASSERT_EQ(ExtractAdbWinApi(nullptr, 0), 0);
  EXPECT_TRUE(testfiles::Exists(LibraryFile()));
  EXPECT_EQ(testfiles::ReadFile(LibraryFile()), Bytes{});
}

TEST_F(AdbWinApiFile, CreatesThenDeletes) {
  const Bytes lib = testfiles::Pattern(96256, 9);
  ASSERT_EQ(ExtractAdbWinApi(lib.data(), static_cast<uint32_t>(lib.size())), 0);
  EXPECT_EQ(testfiles::ReadFile(LibraryFile()), lib);
  EXPECT_NE(DeleteAdbWinApi(), 0);
  EXPECT_FALSE(testfiles::Exists(LibraryFile()));
  // The file is already gone, so a second delete reports 0.
  EXPECT_EQ(DeleteAdbWinApi(), 0);
}

TEST_F(AdbWinApiFile, TempMissingOrUnusable) {
  const unsigned char lib[4] = {1, 2, 3, 4};
  testfiles::SetEnv("TEMP", nullptr);
  EXPECT_EQ(ExtractAdbWinApi(lib, 4), -1);
  EXPECT_STREQ(AdbWinApiPath(), "");

  // The variable is set this time, so it is the open that fails: it creates a missing file but no
  // missing directory.
  testfiles::SetEnv("TEMP", (dir_.path() / "no-such-dir").string().c_str());
  EXPECT_EQ(ExtractAdbWinApi(lib, 4), -1);
}

// Path limits and the calls made, through a recording table of calls.
struct Recorder {
  // The state is static because the table holds plain function pointers, which carry no object. It
  // therefore outlasts a single call, and the test resets what it counts or compares.
  static std::string opened;
  static int closes;
  static int ends;
  static bool failWrite;
  static bool failEnd;
  // Number of bytes by which Write under-reports while still returning success.
  static uint32_t shortBy;
  static std::string temp;

  static bool GetEnv(const char*, char* out, size_t cap) {
    if (temp.size() >= cap) return false;
    std::memcpy(out, temp.c_str(), temp.size() + 1);
    return true;
  }
  static void* Open(const char* path) {
    opened = path;
    // Any non-null pointer will do as a handle, since the other fakes ignore it.
    return &closes;
  }
  static bool Write(void*, const void*, uint32_t length, uint32_t* written) {
    *written = length - shortBy;
    return !failWrite;
  }
  static bool SetEnd(void*) { ++ends; return !failEnd; }
  static void Close(void*) { ++closes; }
  static int Remove(const char*) { return 1; }
};
std::string Recorder::opened;
int Recorder::closes;
int Recorder::ends;
bool Recorder::failWrite;
bool Recorder::failEnd;
uint32_t Recorder::shortBy;
std::string Recorder::temp;

TEST_F(AdbWinApiFile, PathMustFitAndWriteMustBeWhole) {
  // Static because SetTempFileOps keeps the pointer and TearDown replaces it only after this
  // function has returned.
  static const TempFileOps ops = {Recorder::GetEnv, Recorder::Open,  Recorder::Write,
                                  Recorder::SetEnd, Recorder::Close, Recorder::Remove};
  SetTempFileOps(&ops);
  const unsigned char lib[8] = {};
  const std::string suffix = "\\AdbWinApi.dll";

  // 259 characters and the NUL fit; one more does not.
  Recorder::temp = std::string(kTempPathCapacity - 1 - suffix.size(), 'd');
  Recorder::opened.clear();
  EXPECT_EQ(ExtractAdbWinApi(lib, 8), 0);
  EXPECT_EQ(Recorder::opened, Recorder::temp + suffix);
  // The suffix has 14 characters, so 245 'd's made 259 in all; this one makes 260 and leaves no
  // room for the NUL. The empty `opened` below shows that the path is refused before any open.
  Recorder::temp += 'd';
  Recorder::opened.clear();
  EXPECT_EQ(ExtractAdbWinApi(lib, 8), -1);
  EXPECT_EQ(Recorder::opened, "");

  Recorder::temp = "C:\\Temp";
  Recorder::closes = 0;
  Recorder::failWrite = true;
  EXPECT_EQ(ExtractAdbWinApi(lib, 8), -1);
  Recorder::failWrite = false;
  // Write now returns true but reports 7 of 8 bytes, so the count must be checked as well as the
  // result.
  Recorder::shortBy = 1;
  EXPECT_EQ(ExtractAdbWinApi(lib, 8), -1);
  Recorder::shortBy = 0;
  Recorder::failEnd = true;
  EXPECT_EQ(ExtractAdbWinApi(lib, 8), -1);
  Recorder::failEnd = false;
  // The failed SetEnd above was counted too, so the count restarts for the successful run.
  Recorder::ends = 0;
  EXPECT_EQ(ExtractAdbWinApi(lib, 8), 0);
  EXPECT_EQ(Recorder::ends, 1);
  // One close each for the failed write, the short write, the failed SetEnd and the success.
  EXPECT_EQ(Recorder::closes, 4);  // closed on every path
}

}  // namespace
