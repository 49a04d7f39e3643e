// Test control of the stand-in Android log.
#pragma once

#include <string>
#include <vector>

namespace standin {

struct LogLine {
  int priority;
  std::string tag;   // "" for a null tag
  std::string text;  // exactly as formatted
  bool operator==(const LogLine& o) const {
    return priority == o.priority && tag == o.tag && text == o.text;
  }
};

// While recording, lines of this process go to the recorder only.
void StartLogRecording();
void StopLogRecording();
// The lines recorded since the last call.
std::vector<LogLine> TakeLogLines();

// Lines that a process wrote into its QN_ANDROID_LOG_FILE.
std::vector<LogLine> ReadLogFile(const std::string& path);

}  // namespace standin
