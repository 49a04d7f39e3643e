#include "InfFiles.h"

namespace penwick {

bool MakeSearchPattern(const CString& folder, CString& pattern) {
  pattern = folder + L"*.*";
  // Strictly less, which leaves room for the terminator.
  return pattern.size() < kMaxPath;
}

int FindInfFiles(Platform& platform, const CString& folder, const CString& filter, CStringArray& list) {
  CString pattern;
  std::vector<FolderEntry> entries;
  if (!MakeSearchPattern(folder, pattern) || !platform.ListFolder(pattern, entries)) return 0;
  for (const FolderEntry& e : entries) {
    if (e.isFolder || !EndsWithNoCaseAscii(e.name, L"inf")) continue;  // Windows names: case aside
    if (!filter.empty() && !Contains(e.name, filter)) continue;
    list.push_back(folder + e.name);
  }
  return 1;
}

int CopyAdbFiles(Platform& platform, const CString& folder) {
  CString pattern;
  std::vector<FolderEntry> entries;
  if (!MakeSearchPattern(folder, pattern) || !platform.ListFolder(pattern, entries)) return 0;
  for (const FolderEntry& e : entries) {
    if (e.isFolder) continue;
    platform.CopyFileOver(folder + e.name, L"C:\\Windows\\" + e.name);  // a failed copy is passed over
  }
  return 1;
}

}  // namespace penwick
