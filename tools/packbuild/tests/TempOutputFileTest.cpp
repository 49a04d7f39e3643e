// The temporary beside an output, at names the test has taken beforehand.
#include "TempOutputFile.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using packbuild::TempOutputFile;
using Bytes = std::vector<unsigned char>;

namespace {

// The names the test hands out, in turn: the taken ones first.
const char* const kNames[] = {"taken", "linked", "free"};
int drawn = 0;
std::string NextName() { return kNames[drawn++ % 3]; }
std::string TakenName() { return "taken"; }

// A regular file, and a link (on Windows a second regular file), at the
// first two names: the temporary lands at the third, and neither the file
// nor what the link points at is opened.
TEST(TempOutputFile, TakenNamesAreDrawnAgainNeverOpened) {
  testfiles::TempDir dir;
  const std::string out = dir.File("out.exe");
  const Bytes theirs = testfiles::Pattern(300, 1), victim = testfiles::Pattern(400, 2);
  testfiles::WriteFile(out + ".taken.partial", theirs);
  testfiles::WriteFile(dir.File("victim.bin"), victim);
#ifdef _WIN32
  testfiles::WriteFile(out + ".linked.partial", theirs);
#else
  ASSERT_EQ(symlink(dir.File("victim.bin").c_str(), (out + ".linked.partial").c_str()), 0) << std::strerror(errno);
#endif
  drawn = 0;
  TempOutputFile temp;
  ASSERT_EQ(temp.Create(out.c_str(), NextName), "");
  EXPECT_EQ(temp.path(), out + ".free.partial");
  EXPECT_EQ(drawn, 3);
  const Bytes package = testfiles::Pattern(500, 3);
  ASSERT_EQ(std::fwrite(package.data(), 1, package.size(), temp.file()), package.size());
  ASSERT_EQ(temp.Commit(), "");

  EXPECT_EQ(testfiles::ReadFile(out), package);
  EXPECT_EQ(testfiles::ReadFile(out + ".taken.partial"), theirs);
  EXPECT_EQ(testfiles::ReadFile(dir.File("victim.bin")), victim);
#ifndef _WIN32
  struct stat st {};
  EXPECT_TRUE(lstat((out + ".linked.partial").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
  EXPECT_TRUE(lstat(out.c_str(), &st) == 0 && S_ISREG(st.st_mode));
#endif
  EXPECT_EQ(testfiles::NamesIn(dir.path()),
            (std::set<std::string>{"out.exe", "out.exe.taken.partial", "out.exe.linked.partial", "victim.bin"}));
}

// Every name taken: a bounded number of draws, then a failure that names
// the reason; nothing new in the folder.
TEST(TempOutputFile, NoFreeNameFailsAfterBoundedDraws) {
  testfiles::TempDir dir;
  const std::string out = dir.File("out.exe");
  testfiles::WriteFile(out + ".taken.partial", testfiles::Pattern(10, 4));
  TempOutputFile temp;
  const std::string why = temp.Create(out.c_str(), TakenName);
  EXPECT_NE(why.find("cannot create"), std::string::npos) << why;
  EXPECT_EQ(temp.file(), nullptr);
  EXPECT_EQ(testfiles::NamesIn(dir.path()), std::set<std::string>{"out.exe.taken.partial"});
}

// A temporary that is never committed is gone with its owner; the random
// names of two at once differ.
TEST(TempOutputFile, UncommittedTemporaryIsRemoved) {
  testfiles::TempDir dir;
  const std::string out = dir.File("out.exe");
  {
    TempOutputFile a, b;
    ASSERT_EQ(a.Create(out.c_str()), "");
    ASSERT_EQ(b.Create(out.c_str()), "");
    EXPECT_NE(a.path(), b.path());
    EXPECT_GE(std::fputs("half", a.file()), 0);
    EXPECT_EQ(testfiles::NamesIn(dir.path()).size(), 2u);
  }
  EXPECT_TRUE(testfiles::NamesIn(dir.path()).empty());
}

}  // namespace
