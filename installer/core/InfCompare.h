// Whether a package INF is installed already, and in which version.
#pragma once

#include "InfSections.h"
#include "Platform.h"

#include <vector>

namespace penwick {

// Comparison results.
enum : int {
  kNotInstalled = 1,
  kOlderInstalled = 2,
  kSameOrNewerInstalled = 3,
  kInfOpenFailed = -5,
};

struct InfVersionInfo {
  bool opened = false;
  bool hasVersionSection = false;  // without one an INF matches no other
  VersionSignature signature;
  DriverVersionNumber number;
};

// Opens `path` in theInfFile, reads its [Version] section and closes it.
InfVersionInfo ReadInfVersion(Platform& platform, const CString& path);

// The installed INFs' version data, each read on first need and kept for
// the run, so that many packages cost one pass over the installed files.
class InstalledInfIndex {
 public:
  // `installed` must outlive the index.
  explicit InstalledInfIndex(const CStringArray& installed)
      : installed_(installed), done_(installed.size(), false), read_(installed.size()) {}
  // Entry i of the list the index was made for.
  const InfVersionInfo& Get(Platform& platform, size_t i);

 private:
  const CStringArray& installed_;
  std::vector<bool> done_;
  std::vector<InfVersionInfo> read_;
};

// 1 not installed, 2 only older versions installed, 3 the same or a newer
// version installed, -5 an INF cannot be opened. Must be called while no INF
// is open. With an index (made for `installed`), installed INFs are taken
// from it.
int CompareWithInstalled(Platform& platform, const CString& packageInf, const CStringArray& installed,
                         InstalledInfIndex* index = nullptr);

}  // namespace penwick
