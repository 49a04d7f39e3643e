// buffers, live mappings, failure plans and the log. One process-wide
// instance, guarded by its mutex.
#pragma once

#include <fakecam/FakeCamera.h>
#include <linux/videodev2.h>

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace fakecam {

struct Plane {
  uint32_t length = 0;
  uint32_t offset = 0;  // the mapping offset this plane answers to
  int memfd = -1;       // memory-mapped buffers only
};

struct Buffer {
  std::vector<Plane> planes;
  bool queued = false;
  std::vector<int> user_fds;  // user-pointer buffers: the descriptors queued
};

struct Handle {
  int node = 0;
  int label = 0;  // the n-th open, "#n" in the log
  std::set<uint32_t> subscribed;
  std::deque<v4l2_event> events;
  uint32_t buffer_type = 0;
  uint32_t memory = 0;
  std::vector<Buffer> buffers;
  v4l2_format format{};
  bool streaming = false;
};

struct Mapping {
  size_t length;
  int label;
};

struct Failure {
  int nth;  // 0: every one
  int error;
};

struct State {
  std::mutex mu;
  std::map<int, NodeSpec> nodes;
  std::map<int, Handle> handles;  // by descriptor
  std::map<void*, Mapping> mappings;
  std::map<std::string, Failure> failures;
  std::map<std::string, int> counts;  // requests seen per kind
  std::vector<std::string> log;
  std::vector<CommandSeen> commands;
  int opens = 0;
  uint32_t next_offset_key = 1;
};

State& TheState();
// Throws std::invalid_argument; the caller holds the mutex.
void ApplyConfiguration(State& s, const std::string& text);
// Counts a request of the kind; its planned error, or 0.
int PlannedFailure(State& s, const std::string& kind);
void Log(State& s, const std::string& line);
// Handles one request on an open handle; errno-style result (0 or an error).
int HandleRequest(State& s, Handle& h, unsigned long request, void* arg, std::string& line);
// Drops a handle's buffers (their shared memory; mappings stay until unmapped).
void FreeBuffers(Handle& h);
NodeSpec DefaultNode();

}  // namespace fakecam
