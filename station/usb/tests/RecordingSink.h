// Records the station messages that the code under test sends and posts.
#pragma once

#include "StationMessages.h"

#include <mutex>
#include <vector>

// Equality covers sent as well, so a sent message and a posted one with the same numbers do not
// match.
struct RecordedMessage {
  bool sent;  // false: posted
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const RecordedMessage& o) const {
    return sent == o.sent && message == o.message && wParam == o.wParam && lParam == o.lParam;
  }
};

// One lock guards the list in Send, Post and Take, so messages arriving from several threads are
// stored whole.
class RecordingSink : public station::MessageSink {
 public:
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override {
    std::lock_guard<std::mutex> hold(lock_);
    messages_.push_back({true, message, wParam, lParam});
    return 0;
  }
  bool Post(UINT message, WPARAM wParam, LPARAM lParam) override {
    std::lock_guard<std::mutex> hold(lock_);
    messages_.push_back({false, message, wParam, lParam});
    return true;
  }
  // Swaps the list out, so each call returns what came since the previous one; tests also call it
  // just to drop set-up messages.
  std::vector<RecordedMessage> Take() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<RecordedMessage> out;
    out.swap(messages_);
    return out;
  }

 private:
  std::mutex lock_;
  std::vector<RecordedMessage> messages_;
};
