// The four window messages through which the timer, the USB transport and
// the workers report to the station window, and the sink they go through:
// under Windows SendMessage/PostMessage to the station window, in tests a
// recorder. With no sink installed a message has no effect.
#pragma once

#include "WinTypes.h"

namespace station {

constexpr UINT WM_SCAN_PORTS = WM_USER + 20;    // 0, 0: scan the ports and start workers
constexpr UINT WM_REPAINT_CELL = WM_USER + 21;  // 0, cell index: repaint that cell
constexpr UINT WM_PROGRESS = WM_USER + 22;      // cell index, bytes just written
constexpr UINT WM_CLEAR_IMEI = WM_USER + 23;    // 0, 0: empty ScannedImei and the field

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Returns once the window thread has handled the message.
  virtual LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // Returns at once.
  virtual bool Post(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// Installs the station's sink (null: none). Set before the timer starts.
void SetMessageSink(MessageSink* sink);
MessageSink* GetMessageSink();

LRESULT SendStationMessage(UINT message, WPARAM wParam, LPARAM lParam);
bool PostStationMessage(UINT message, WPARAM wParam, LPARAM lParam);

#ifdef _WIN32
// Sends and posts to one window.
class WindowMessageSink : public MessageSink {
 public:
  explicit WindowMessageSink(HWND window) : window_(window) {}
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool Post(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  HWND window_;
};
#endif

}  // namespace station
