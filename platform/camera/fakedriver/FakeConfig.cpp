// The configuration language of the fake driver (see FakeCamera.h).
#include <stdio.h>
#include <stdlib.h>

#include <sstream>
#include <stdexcept>

#include "DriverNames.h"
#include "DriverState.h"

namespace fakecam {

namespace {

// Quotes the whole line, so that the message shows where reading stopped.
[[noreturn]] void Refuse(const std::string& line, const std::string& why) {
  throw std::invalid_argument("\"" + line + "\": " + why);
}

// Takes the next word and accepts it only if strtol uses all of it. Base 0 lets the prefix choose
// the notation, so "16", "0x10" and "020" all give 16.
long Number(const std::string& line, std::istringstream& in) {
  std::string word;
  in >> word;
  char* end = nullptr;
  long value = strtol(word.c_str(), &end, 0);
  if (word.empty() || *end) Refuse(line, "a number expected");
  return value;
}

// Accepts the names known to ErrorNumber and nothing else: "EIO" passes, a bare "5" is refused.
int Error(const std::string& line, std::istringstream& in) {
  std::string word;
  in >> word;
  int error = 0;
  if (!ErrorNumber(word, &error)) Refuse(line, "unknown error " + word);
  return error;
}

// Reads a control name, then keys up to the end of the line. The range keys and value take a
// number, query, get and set take an error name, and disabled stands alone. "CONTRAST min 0 max 10
// get EIO" sets minimum to 0, maximum to 10 and get_error to EIO.
void ControlLine(const std::string& line, std::istringstream& in, NodeSpec& node) {
  std::string name, key;
  uint32_t id = 0;
  in >> name;
  if (!ControlId(name, &id)) Refuse(line, "unknown control " + name);
  // Adds the control if the node lacks it; otherwise only the keys on this line change.
  FakeControl& c = node.controls[id];
  while (in >> key) {
    if (key == "min") {
      c.minimum = static_cast<int32_t>(Number(line, in));
    } else if (key == "max") {
      c.maximum = static_cast<int32_t>(Number(line, in));
    } else if (key == "step") {
      c.step = static_cast<int32_t>(Number(line, in));
    } else if (key == "default") {
      c.default_value = static_cast<int32_t>(Number(line, in));
    } else if (key == "value") {
      c.value = static_cast<int32_t>(Number(line, in));
    } else if (key == "query") {
      c.query_error = Error(line, in);
    } else if (key == "get") {
      c.get_error = Error(line, in);
    } else if (key == "set") {
      c.set_error = Error(line, in);
    } else if (key == "disabled") {
      c.disabled = true;
    } else {
      Refuse(line, "unknown key " + key);
    }
  }
}

}  // namespace

// Applies the text line by line. A node line selects the node that the following lines describe,
// while a fail line needs none. Lines take effect as they are read, so those before a refused line
// remain applied.
void ApplyConfiguration(State& s, const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  NodeSpec* node = nullptr;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string word;
    if (!(in >> word) || word[0] == '#') continue;
    if (word == "node") {
      // Starts the node over from the defaults, even if the number was already known. The pointer
      // stays valid as more nodes are added, because std::map does not move its elements.
      node = &(s.nodes[static_cast<int>(Number(line, in))] = DefaultNode());
      continue;
    }
    if (word == "fail") {
      std::string kind;
      in >> kind;
      // Read in a statement of its own, since the error name must come from the stream after it.
      // "fail open 2 EIO" makes the second open fail, and 0 in place of 2 makes them all fail.
      int nth = static_cast<int>(Number(line, in));
      s.failures[kind] = {nth, Error(line, in)};
      continue;
    }
    if (!node) Refuse(line, "no node line before it");
    if (word == "caps") {
      // The line replaces the earlier set rather than adding to it, so "caps none" leaves no
      // capability.
      node->capabilities = 0;
      while (in >> word) {
        if (word == "capture") {
          node->capabilities |= V4L2_CAP_VIDEO_CAPTURE;
        } else if (word == "mplane") {
          node->capabilities |= V4L2_CAP_VIDEO_CAPTURE_MPLANE;
        } else if (word == "streaming") {
          node->capabilities |= V4L2_CAP_STREAMING;
        } else if (word != "none") {
          Refuse(line, "unknown capability " + word);
        }
      }
    } else if (word == "formats") {
      node->formats.clear();
      uint32_t code = 0;
      while (in >> word) {
        if (!FourCcCode(word, &code)) Refuse(line, "not a four-character code: " + word);
        node->formats.push_back(code);
      }
    } else if (word == "control") {
      ControlLine(line, in, *node);
    } else if (word == "zoom-events") {
      node->zoom_events.clear();
      while (in >> word) {
        if (word == "none") continue;
        EventWords w{};
        // Both numbers must be found: "3,4" gives word0 3 and word1 4, while "3" is refused.
        if (sscanf(word.c_str(), "%u,%u", &w.word0, &w.word1) != 2) Refuse(line, "W0,W1 expected");
        node->zoom_events.push_back(w);
      }
    } else if (word == "raw") {
      node->raw_width = static_cast<uint16_t>(Number(line, in));
      node->raw_height = static_cast<uint16_t>(Number(line, in));
    } else {
      Refuse(line, "unknown setting " + word);
    }
  }
}

}  // namespace fakecam
