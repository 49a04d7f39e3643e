// Stand-in Android log: one formatted line per call, to the in-process
// recorder, to QN_ANDROID_LOG_FILE (for child processes), or to standard
// error in the manner of the phone's log reader.
#include <android/log.h>
#include <standin/LogRecorder.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <mutex>

namespace {

// The phone's log formats into a buffer of this size and cuts the rest.
constexpr size_t kLogBufSize = 1024;

// Guards the recorder state, and Emit also holds it while writing to the file or standard error,
// so lines from this process's threads come out one after another.
std::mutex g_mu;
bool g_recording = false;
std::vector<standin::LogLine> g_lines;

char PriorityLetter(int prio) {
  // Indexed by the priority itself: 3 gives D and 6 gives E. The range check in the return keeps
  // odd priorities from reading outside the array.
  static const char kLetters[] = "??VDIWEFS";
  return (prio >= 0 && prio <= ANDROID_LOG_SILENT) ? kLetters[prio] : '?';
}

// A file line is "priority TAB tag TAB text" with \\, \t, \n, \r escaped.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Undoes Escape. A backslash at the very end has no partner and is kept as it is; an unknown
// escape yields its second character, which is also how a doubled backslash becomes a single one.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

void Emit(int prio, const char* tag, const char* text) {
  std::string t = tag ? tag : "";
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_recording) {
    g_lines.push_back({prio, t, text});
    // A recorded line normally stops here. A fatal one goes on to standard error, past the file as
    // well, so that it is still seen when the process aborts and the recorder is lost with it.
    if (prio < ANDROID_LOG_FATAL) return;
  }
  const char* file = getenv("QN_ANDROID_LOG_FILE");
  if (file && *file && prio < ANDROID_LOG_FATAL) {
    std::string line = std::to_string(prio) + "\t" + Escape(t) + "\t" + Escape(text) + "\n";
    int fd = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
      // One write per line keeps lines of several processes whole.
      ssize_t n = write(fd, line.data(), line.size());
      (void)n;
      close(fd);
      return;
    }
  }
  // The text's own line end is used if it has one, so that a message ending in a newline leaves no
  // blank line behind it.
  size_t len = strlen(text);
  fprintf(stderr, "%c/%s: %s%s", PriorityLetter(prio), t.c_str(), text,
          (len && text[len - 1] == '\n') ? "" : "\n");
}

}  // namespace

extern "C" int __android_log_write(int prio, const char* tag, const char* text) {
  if (!text) text = "(null)";
  Emit(prio, tag, text);
  // One more than the text's length, so "abc" gives 4. A null text counts as the "(null)" put in
  // its place.
  return static_cast<int>(strlen(text)) + 1;
}

extern "C" int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap) {
  char buf[kLogBufSize];
  // At most 1023 bytes of text fit beside the terminator. The result is counted from the cut text,
  // so it does not exceed 1024 however long the message was.
  vsnprintf(buf, sizeof buf, fmt, ap);
  return __android_log_write(prio, tag, buf);
}

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = __android_log_vprint(prio, tag, fmt, ap);
  va_end(ap);
  return r;
}

// Does not return. With fmt given, the message is the formatted text alone and cond is ignored;
// cond is shown only when fmt is null.
extern "C" void __android_log_assert(const char* cond, const char* tag, const char* fmt, ...) {
  char buf[kLogBufSize];
  if (fmt) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
  } else {
    snprintf(buf, sizeof buf, "Assertion failed: %s", cond ? cond : "");
  }
  Emit(ANDROID_LOG_FATAL, tag, buf);
  abort();
}

namespace standin {

void StartLogRecording() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_recording = true;
  g_lines.clear();
}

void StopLogRecording() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_recording = false;
  g_lines.clear();
}

std::vector<LogLine> TakeLogLines() {
  std::lock_guard<std::mutex> lock(g_mu);
  std::vector<LogLine> out;
  // Recording goes on after the swap, so repeated calls return successive batches without overlap.
  out.swap(g_lines);
  return out;
}

std::vector<LogLine> ReadLogFile(const std::string& path) {
  std::vector<LogLine> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    size_t a = line.find('\t');
    // If the first tab is missing, b becomes npos too, so one check skips a line that lacks
    // either. Escape leaves no raw tab in tag or text, so the first two tabs are the separators.
    size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
    if (b == std::string::npos) continue;
    out.push_back({atoi(line.substr(0, a).c_str()), Unescape(line.substr(a + 1, b - a - 1)),
                   Unescape(line.substr(b + 1))});
  }
  return out;
}

}  // namespace standin
