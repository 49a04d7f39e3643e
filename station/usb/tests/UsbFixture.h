// Fake library bound, message recorder and debug-line recorder installed,
// cells and slots empty.
#pragma once

#include "AdbApi.h"
#include "Diagnostics.h"
#include "FakeAdb.h"
#include "PortCells.h"
#include "PortSlots.h"
#include "RecordingSink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class UsbFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeadb::Reset();
    ASSERT_TRUE(station::BindAdbApi(fakeadb::Resolve));
    station::SetMessageSink(&sink);
    station::SetDebugOutHook([this](const std::string& line) { debug.push_back(line); });
    station::ResetAllCells();
  }
  void TearDown() override {
    for (int i = 0; i < station::kSlotCount; ++i) station::MarkSlotWorkerEnded(i);
    station::ClearWorkersStop();
    station::CloseAllSlots();
    station::SetAssignPortNumbersHook(nullptr);
    station::SetMessageSink(nullptr);
    station::SetDebugOutHook(nullptr);
    EXPECT_EQ(fakeadb::State().liveHandles, 0) << "handles leaked";
    station::ClearAdbApi();
  }
  fakeadb::Interface& Phone(size_t i) { return fakeadb::State().interfaces[i]; }

  RecordingSink sink;
  std::vector<std::string> debug;
};
