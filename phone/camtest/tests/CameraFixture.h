// In-process tests of the console's device side against the fake camera
// driver and the stand-in camera library: a fresh node "/dev/video0", the
// console's records back at their start values, the device descriptor
// open and subscribed, the formats listed.
#pragma once

#include <fakecam/FakeCamera.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SeamTrace.h"
#include "TestRoot.h"

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens the device descriptor (subscribed to the camera event) and lists
  // the formats, as start-up does.
  void OpenDevice();
  // Opens a preview descriptor only, for the controls.
  void OpenPreviewDescriptor();
  void CloseAll();
  // Closes everything and starts again from SetUp, for a table of cases.
  void Fresh() {
    CloseAll();
    SetUp();
  }

  // The driver's log lines since the last call holding the text.
  std::vector<std::string> Requests(const std::string& containing = "");
  // What the call printed on standard output and on standard error.
  std::string Stdout(const std::function<void()>& call);
  std::string Stderr(const std::function<void()>& call);

  fakecam::NodeSpec* node = nullptr;
  testkit::TestRoot root;
  testkit::SeamTrace seams;  // the pauses return at once
};
