// Test control of the stand-in camera library (liboemcamera.so). It
// records every call; a child process appends them to the file named by
// QN_OEMCAMERA_LOG as "lib <call>" lines (ending at exit with "lib end: ..."),
// and QN_OEMCAMERA_RESULTS ("name=result,name@n,...") chooses results: a
// function's result, or the n-th call of do_mmap giving no memory.
#pragma once

#include <camrecords/CameraRecords.h>

#include <string>
#include <vector>

namespace standin {

std::vector<std::string> TakeOemCameraCalls();
// The result the named function gives from now on (default 0).
void SetOemCameraResult(const std::string& function, int result);
// The n-th call from now of do_mmap gives no address.
void FailOemCameraMemory(int nth);
void ResetOemCamera();

// The record the last launch_camframe_v4l2_thread was given, as it was then.
DisplayThreadParams LastDisplayThreadParams();
bool OemCameraThreadsRunning();
// Memory from do_mmap not yet given back with do_munmap.
int OemCameraBuffersLive();

}  // namespace standin
