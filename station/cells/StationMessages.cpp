/*
 * Forwards station messages to the currently installed sink, held in one atomic pointer that
 * different threads may read and replace. The pointer is not owned, so a sink must outlive both
 * its installation and the calls already running through it.
 */
#include "StationMessages.h"

#include <atomic>

namespace station {
namespace {
std::atomic<MessageSink*> g_sink{nullptr};
}

void SetMessageSink(MessageSink* sink) { g_sink.store(sink); }
MessageSink* GetMessageSink() { return g_sink.load(); }

LRESULT SendStationMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Loaded once into a local, so the null test and the call use the same pointer even if the sink
  // is replaced between them.
  MessageSink* sink = g_sink.load();
  return sink ? sink->Send(message, wParam, lParam) : 0;
}

bool PostStationMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  MessageSink* sink = g_sink.load();
  return sink ? sink->Post(message, wParam, lParam) : false;
}

#ifdef _WIN32
LRESULT WindowMessageSink::Send(UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageA(window_, message, wParam, lParam);
}
bool WindowMessageSink::Post(UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessageA(window_, message, wParam, lParam) != 0;
}
#endif

}  // namespace station
