#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

// A unique folder removed with the object.
struct TempDir {
  std::string path;
  TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "qn-test-XXXXXX").string();
    path = mkdtemp(&t[0]) ? t : "";
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};
