// Reads the MES simulator's request log in a test (native or under Wine).
// The path comes from MESSIM_LOG, set by run_with_messim.py; under Wine the
// Linux path is reached through drive Z:.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace messim {

struct LoggedRequest {
  int seq = 0;
  std::string kind;    // START, COMPLETE or OTHER
  std::string id;      // percent-encoded ID of the document, "-" when none
  std::string action;  // the script's action that answered it
  std::string raw;     // request line, headers, blank line and body as received

  std::string Head() const { return raw.substr(0, raw.find("\r\n\r\n") + 4); }
  std::string Body() const {
    const size_t p = raw.find("\r\n\r\n");
    return p == std::string::npos ? std::string() : raw.substr(p + 4);
  }
};

inline std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

inline std::string LogPath() {
  std::string path = Env("MESSIM_LOG");
#ifdef _WIN32
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
#endif
  return path;
}

inline std::vector<LoggedRequest> ReadLog() {
  std::vector<LoggedRequest> out;
  std::FILE* f = std::fopen(LogPath().c_str(), "rb");
  if (!f) return out;
  std::string data;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  std::fclose(f);
  size_t pos = 0;
  while (pos < data.size()) {
    const size_t eol = data.find('\n', pos);
    if (eol == std::string::npos) break;
    const std::string head = data.substr(pos, eol - pos);
    LoggedRequest r;
    char kind[32] = {}, id[512] = {}, action[64] = {};
    unsigned long size = 0;
    if (std::sscanf(head.c_str(), "REQUEST %d %31s %511s %63s %lu", &r.seq, kind, id, action, &size) != 5) break;
    if (eol + 1 + size > data.size()) break;
    r.kind = kind;
    r.id = id;
    r.action = action;
    r.raw = data.substr(eol + 1, size);
    out.push_back(r);
    pos = eol + 1 + size + 1;
  }
  return out;
}

// The requests whose ID is `id` (IDs in tests are plain, so no decoding).
inline std::vector<LoggedRequest> RequestsFor(const std::string& id) {
  std::vector<LoggedRequest> out;
  for (const LoggedRequest& r : ReadLog()) {
    if (r.id == id) out.push_back(r);
  }
  return out;
}

}  // namespace messim
