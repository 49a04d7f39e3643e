// Private commands: a command record through a private control.
#include <camrecords/CameraRecords.h>

#include "Controls.h"
#include "DeviceRequest.h"

// Type and length are narrowed to 16 bits, so a length of 65536 would arrive as 0.
int send_camera_command(int fd, uint32_t control, int type, int length, void* payload, int descriptor) {
  camera_command_record record{};
  record.type = static_cast<uint16_t>(type);
  record.length = static_cast<uint16_t>(length);
  record.payload = camera_address(payload);
  record.status = 0;
  record.timeout_ms = CAMERA_COMMAND_TIMEOUT_MS;
  record.fd = descriptor;
  v4l2_control c{};
  c.id = control;
  // The control carries the record's address, not its contents. The record lives in this stack
  // frame, so the address is good only until the function returns.
  c.value = static_cast<int32_t>(camera_address(&record));
  return device_request(fd, VIDIOC_S_CTRL, &c);
}

int camera_command(int fd, int type, int length, void* payload) {
  return send_camera_command(fd, CAMERA_CID_COMMAND, type, length, payload, 0);
}
