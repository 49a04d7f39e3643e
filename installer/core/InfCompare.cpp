#include "InfCompare.h"

#include "StdioFile.h"

namespace penwick {

InfVersionInfo ReadInfVersion(Platform& platform, const CString& path) {
  InfVersionInfo info;
  if (!theInfFile.Open(platform, path)) return info;
  InfFileCloser closer;
  info.opened = true;
  info.hasVersionSection = ReadVersionSection(info.signature, info.number) == 1;
  return info;
}

const InfVersionInfo& InstalledInfIndex::Get(Platform& platform, size_t i) {
  if (!done_[i]) {
    read_[i] = ReadInfVersion(platform, installed_[i]);
    done_[i] = true;
  }
  return read_[i];
}

int CompareWithInstalled(Platform& platform, const CString& packageInf, const CStringArray& installed,
                         InstalledInfIndex* index) {
  const InfVersionInfo package = ReadInfVersion(platform, packageInf);
  if (!package.opened) return kInfOpenFailed;
  if (installed.empty()) return kNotInstalled;

  bool match = false;
  bool sameOrNewer = false;
  for (size_t i = 0; i < installed.size(); ++i) {
    InfVersionInfo fresh;
    const InfVersionInfo& other = index ? index->Get(platform, i) : (fresh = ReadInfVersion(platform, installed[i]));
    if (!other.opened) return kInfOpenFailed;
    // Without a [Version] section an INF has no signature to match: a
    // package without one is never taken as installed.
    const bool bothHaveOne = package.hasVersionSection && other.hasVersionSection;
    if (bothHaveOne && EqualsNoCaseAscii(other.signature, package.signature)) {
      match = true;
      if (CompareDriverVersions(other.number, package.number) >= 0) sameOrNewer = true;
    }
  }
  if (sameOrNewer) return kSameOrNewerInstalled;
  return match ? kOlderInstalled : kNotInstalled;
}

}  // namespace penwick
