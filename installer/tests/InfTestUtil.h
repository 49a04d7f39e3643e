// Opens one INF text in theInfFile for the section-reader tests.
#pragma once

#include "FakePlatform.h"
#include "StdioFile.h"

#include <gtest/gtest.h>

namespace penwick::test {

class OpenInf {
 public:
  explicit OpenInf(const std::string& text) {
    fake_.AddFile("C:\\t\\t.inf", text);
    EXPECT_TRUE(theInfFile.Open(fake_, L"C:\\t\\t.inf"));
  }
  ~OpenInf() { theInfFile.Close(); }
  OpenInf(const OpenInf&) = delete;
  OpenInf& operator=(const OpenInf&) = delete;

 private:
  FakePlatform fake_;
};

}  // namespace penwick::test
