#include "CameraFixture.h"

#include <fcntl.h>
#include <standin/OemCamera.h>
#include <stdio.h>
#include <string.h>
#include <videodev/VideoDevice.h>

#include "ConsoleState.h"
#include "Controls.h"
#include "Formats.h"
#include "Snapshots.h"
#include "Streams.h"

void CameraTest::SetUp() {
  fakecam::Reset();
  node = &fakecam::AddNode(0);
  standin::ResetOemCamera();
  console_settings = ConsoleSettings{};
  control_levels = ControlLevels{};
  memset(&zoom_range, 0, sizeof zoom_range);
  memset(&sharpness_range, 0, sizeof sharpness_range);
  memset(&crop_record, 0, sizeof crop_record);
  // Assigning a fresh StreamState would lose the only pointer held here to the record, so it is
  // carried across and its contents are zeroed instead.
  DimensionRecord* kept = stream_state.dimension;  // allocated once, for the program's life
  stream_state = StreamState{};
  stream_state.dimension = kept;
  if (kept) memset(kept, 0, sizeof *kept);
  snapshot_streams = SnapshotStreams{};
  camera_device = CameraDevice{};
  snprintf(camera_device.path, sizeof camera_device.path, "/dev/video0");
  eventfd = -1;
}

void CameraTest::TearDown() { CloseAll(); }

void CameraTest::OpenDevice() {
  eventfd = vdev_open(camera_device.path, O_RDWR | O_NONBLOCK);
  ASSERT_GT(eventfd, 0);
  v4l2_event_subscription s{};
  s.type = CAMERA_EVENT;
  ASSERT_EQ(vdev_ioctl(eventfd, VIDIOC_SUBSCRIBE_EVENT, &s), 0);
  enum_formats(eventfd);
}

void CameraTest::OpenPreviewDescriptor() {
  stream_state.preview_fd = vdev_open(camera_device.path, O_RDWR | O_NONBLOCK);
  ASSERT_GT(stream_state.preview_fd, 0);
  stream_state.preview_open = true;
}

void CameraTest::CloseAll() {
  if (stream_state.preview_buffers_held) {
    int type = static_cast<int>(console_settings.buffer_type);
    vdev_ioctl(stream_state.preview_fd, VIDIOC_STREAMOFF, &type);  // as the console does before a teardown
  }
  stop_preview();
  if (eventfd > 0) vdev_close(eventfd);
  eventfd = -1;
}

std::vector<std::string> CameraTest::Requests(const std::string& containing) {
  std::vector<std::string> out;
  // Taking the log empties it, so lines that do not match the text are dropped too and a later
  // call cannot find them.
  for (auto& line : fakecam::TakeLog())
    if (line.find(containing) != std::string::npos) out.push_back(line);
  return out;
}

std::string CameraTest::Stdout(const std::function<void()>& call) {
  testing::internal::CaptureStdout();
  call();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

std::string CameraTest::Stderr(const std::function<void()>& call) {
  testing::internal::CaptureStderr();
  call();
  return testing::internal::GetCapturedStderr();
}
