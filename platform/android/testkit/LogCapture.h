// Records the Android log lines of this process while the object lives.
#pragma once

#include <standin/LogRecorder.h>

#include <ostream>
#include <string>
#include <vector>

namespace standin {
// Readable failures in tests: priority, tag and the text with escapes.
inline void PrintTo(const LogLine& l, std::ostream* os) {
  *os << "{" << l.priority << ", \"" << l.tag << "\", \"";
  for (char c : l.text) {
    if (c == '\n') {
      *os << "\\n";
    } else {
      *os << c;
    }
  }
  *os << "\"}";
}
}  // namespace standin

namespace testkit {

class LogCapture {
 public:
  LogCapture() { standin::StartLogRecording(); }
  ~LogCapture() { standin::StopLogRecording(); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Every line recorded so far (kept across calls).
  const std::vector<standin::LogLine>& Lines() {
    for (auto& l : standin::TakeLogLines()) lines_.push_back(std::move(l));
    return lines_;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const auto& l : Lines()) out.push_back(l.text);
    return out;
  }
  void Clear() {
    Lines();
    lines_.clear();
  }

 private:
  std::vector<standin::LogLine> lines_;
};

}  // namespace testkit
