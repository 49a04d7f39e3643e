// Snapshots: the preview stops, one-shot capture streams are opened and
// queued, the camera library captures and stores the files under /data,
// and the preview starts again.
#pragma once

#include <camrecords/CameraRecords.h>

#define SNAPSHOT_MAX_BUFFERS 3

struct SnapshotStreams {
  int main_fd = -1;
  int thumbnail_fd = -1;
  int raw_fd = -1;
  BufferEntry main_buffers[SNAPSHOT_MAX_BUFFERS] = {};
  BufferEntry thumbnail_buffers[SNAPSHOT_MAX_BUFFERS] = {};
  BufferEntry raw_buffers[1] = {};
};
extern SnapshotStreams snapshot_streams;

// Exported for the camera library.
extern "C" int snapshot_init(SnapshotRequest* request);

// 0, or the non-zero failure of snapshot_init, of the capture or of a
// stream-off as it came. *skipped tells a capture never asked for (a queue,
// the snapshot command or the stream-on failed): the result is 0 then. After
// a skipped or a failed capture the capture streams are stopped, released
// and closed.
int take_yuv_snapshot(bool* skipped);
int close_snapshot_streams();
int yuv_snapshot();
int raw_snapshot();
int inline_snapshot();
