// The process lookup over any /proc: a few entries, each a directory with
// or without a status file whose first line comes from the input.
// Property: the result is the number of the first entry, in the
// directory's own order, whose name begins with a digit and whose status
// line's second word agrees with the name looked for over at most 12
// characters; 0 when there is none; no descriptor is left open.
//
// Input: one byte for the length of the name looked for (at most 16) and
// its bytes, then up to 8 entries, each a kind byte, a length byte and
// that many bytes of status text.
#include <dirent.h>
#include <string.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FuzzKit.h"

extern "C" int find_pid_by_name(const char* name);

namespace {

struct Entry {
  bool hasStatus;
  std::string status;
};

// The second blank-separated word of the first line (at most 254
// characters); "" when there is none.
std::string SecondWord(const std::string& status) {
  using fuzzkit::Blank;
  const std::vector<std::string> lines = fuzzkit::LinePieces(status, 254);
  const std::string line = lines.empty() ? "" : lines[0];
  std::vector<std::string> words;
  size_t p = 0;
  while (words.size() < 2) {
    while (p < line.size() && Blank(line[p])) ++p;
    if (p == line.size()) break;
    size_t start = p;
    while (p < line.size() && !Blank(line[p])) ++p;
    words.push_back(line.substr(start, p - start));
  }
  return words.size() == 2 ? words[1] : "";
}

bool Agrees(const std::string& word, const std::string& name) {
  return !word.empty() && word.substr(0, 12) == name.substr(0, 12);
}

int LeadingNumber(const std::string& d) {
  int n = 0;
  for (char c : d) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzkit::Start(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  auto byte = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  std::string name;
  for (size_t n = byte() % 17; n > 0 && at < size; --n) {
    const char c = static_cast<char>(byte());
    name += c == '\0' ? 'x' : c;
  }

  namespace fs = std::filesystem;
  const std::string proc = fuzzkit::Root().At("/proc");
  fs::remove_all(proc);
  fs::create_directories(proc);
  std::map<std::string, Entry> entries;
  for (int i = 0; i < 8 && at < size; ++i) {
    const uint8_t kind = byte();
    const size_t length = byte();
    Entry e{true, std::string(reinterpret_cast<const char*>(data) + at, std::min(length, size - at))};
    at += e.status.size();
    // Mostly process numbers; also names that are not numbers, names that
    // only begin with one, and processes gone before their status is read.
    std::string dir = std::to_string((i + 1) * 1000 + (kind >> 3));
    switch (kind & 7) {
      case 5: dir += "x"; break;
      case 6: dir = "self" + std::to_string(i); break;
      case 7: e.hasStatus = false; break;
      default: break;
    }
    fs::create_directories(proc + "/" + dir);
    if (e.hasStatus) fuzzkit::PutFile("/proc/" + dir + "/status", e.status.data(), e.status.size());
    entries[dir] = e;
  }

  int want = 0;
  DIR* d = opendir(proc.c_str());
  fuzzkit::Check(d != nullptr, "the test tree's /proc opens");
  while (dirent* de = readdir(d)) {
    const std::string n = de->d_name;
    auto it = entries.find(n);
    if (it == entries.end() || n[0] < '0' || n[0] > '9' || !it->second.hasStatus) continue;
    if (Agrees(SecondWord(it->second.status), name)) {
      want = LeadingNumber(n);
      break;
    }
  }
  closedir(d);

  const int freeFd = fuzzkit::LowestFreeFd();
  const int got = find_pid_by_name(name.c_str());
  fuzzkit::Check(got == want, "the first agreeing process is found, else 0");
  fuzzkit::Check(fuzzkit::LowestFreeFd() == freeFd, "no descriptor is left open");
  return 0;
}
