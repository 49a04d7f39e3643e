// The real Windows calls behind the platform interface, under Wine.
#include "InfFiles.h"
#include "StdioFile.h"
#include "WindowsPlatform.h"

#include <windows.h>

#include <algorithm>

#include <gtest/gtest.h>

namespace penwick::test {
namespace {

// A fresh folder under the temporary folder, removed with its files.
class TempFolder {
 public:
  // The process id and the tick count keep the folders of separate runs apart. The path ends in a
  // backslash, so callers append file names to it directly.
  TempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    path_ = CString(base) + L"penwick-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount()) + L"\\";
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  // RemoveDirectoryW only removes empty folders, so the files go first. Subfolders go in reverse
  // order of creation, so a nested one is gone before its parent.
  ~TempFolder() {
    for (const CString& f : files_) DeleteFileW(f.c_str());
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) RemoveDirectoryW(it->c_str());
    RemoveDirectoryW(path_.c_str());
  }
  const CString& path() const { return path_; }
  // Creates or replaces the file, remembers it for the destructor and returns its full path. The
  // handle is opened without sharing, so it must be closed before the code under test can open the
  // file.
  CString Write(const CString& name, const std::string& bytes) {
    const CString full = path_ + name;
    HANDLE h = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
    files_.push_back(full);
    return full;
  }
  void Folder(const CString& name) {
    CreateDirectoryW((path_ + name).c_str(), nullptr);
    folders_.push_back(path_ + name);
  }

 private:
  CString path_;
  std::vector<CString> files_;
  std::vector<CString> folders_;
};

TEST(WindowsPlatform, ListsInfFilesInAnyCase) {
  TempFolder dir;
  for (const wchar_t* name : {L"a.inf", L"B.INF", L"oem5.inf", L"OEM6.inf", L"tailinf", L"notes.txt"})
    dir.Write(name, "");
  dir.Folder(L"sub.inf");
  WindowsPlatform platform;
  CStringArray all;
  ASSERT_EQ(FindInfFiles(platform, dir.path(), L"", all), 1);
  std::vector<std::string> names;
  for (const CString& p : all) names.push_back(Narrow(p.substr(dir.path().size())));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"B.INF", "OEM6.inf", "a.inf", "oem5.inf", "tailinf"}));

  CStringArray oem;
  ASSERT_EQ(FindInfFiles(platform, dir.path(), L"oem", oem), 1);
  ASSERT_EQ(oem.size(), 1u);
  EXPECT_EQ(oem[0], dir.path() + L"oem5.inf");

  CStringArray none;
  EXPECT_EQ(FindInfFiles(platform, dir.path() + L"missing\\", L"", none), 0);
}

TEST(WindowsPlatform, ReadsLinesAndCopiesOver) {
  TempFolder dir;
  // The text has a byte above 0x7F, an empty line and a last line without a line break, so the
  // real file calls must give the same lines as the fake platform.
  const CString inf = dir.Write(L"x.inf", "[Version]\r\nClass=A\xE9\r\n\r\nlast");
  WindowsPlatform platform;
  CStdioFile file;
  ASSERT_TRUE(file.Open(platform, inf));
  std::vector<CString> lines;
  CString line;
  while (file.ReadString(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<CString>{L"[Version]", L"Class=A\x00e9", L"", L"last"}));
  file.SeekToBegin();
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_EQ(line, CString(L"[Version]"));
  file.Close();
  EXPECT_FALSE(file.Open(platform, dir.path() + L"missing.inf"));

  // The target already exists with other content, so the copy only passes if it overwrites.
  const CString target = dir.Write(L"target.bin", "old");
  EXPECT_TRUE(platform.CopyFileOver(inf, target));
  ASSERT_TRUE(file.Open(platform, target));
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_EQ(line, CString(L"[Version]"));
  file.Close();
}

TEST(WindowsPlatform, ProgramPathVersionAndNewdev) {
  WindowsPlatform platform;
  CString path;
  const uint32_t n = platform.ModulePath(path);
  ASSERT_GT(n, 0u);
  // Windows reports the full buffer size when it has to cut a module path, so a smaller count
  // means that the path is complete.
  EXPECT_LT(n, kMaxPath);
  EXPECT_EQ(path.size(), n);
  EXPECT_TRUE(EndsWith(ToUpperAscii(path), L".EXE"));
  EXPECT_GE(platform.WindowsMajorVersion(), 5u);
  // The lookup needs the library loaded first. After FreeNewdev it must find nothing, since an
  // address kept from before would point into unloaded code.
  ASSERT_TRUE(platform.LoadNewdev());
  EXPECT_TRUE(platform.FindDiInstallDriver());
  platform.FreeNewdev();
  EXPECT_FALSE(platform.FindDiInstallDriver());
}

}  // namespace
}  // namespace penwick::test
