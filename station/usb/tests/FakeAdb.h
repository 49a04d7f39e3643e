// An in-process USB library for the transport and engine tests: scripted
// interfaces behind the same 12-function table.
#pragma once

#include "AdbUsbApi.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace fakeadb {

// One scripted bulk-in transfer.
struct Read {
  std::string bytes;
  int timeoutsBefore = 0;  // reads that time out (121) before this one arrives
  uint32_t error = 0;      // non-zero: the read fails with this code
};

// How one write call ends, when scripted.
struct WriteOutcome {
  enum Kind { kAll, kNothing, kPart, kFail, kOverReport };
  Kind kind = kAll;
  uint32_t part = 0;  // kPart: bytes taken (fewer than asked)
};

struct Interface {
  std::string name;
  std::string serial;
  int endpoints = 2;
  bool present = true;
  std::deque<Read> reads;
  std::vector<uint32_t> writePieces;  // bytes asked per write call
  std::vector<uint32_t> writeTimeouts;
  std::vector<uint32_t> readTimeouts;
  std::string written;  // everything written, in order
  int failWriteAt = -1;       // index of the write call that fails (error 31)
  bool writeZero = false;     // writes "succeed" with 0 bytes
  int creates = 0;            // AdbCreateInterfaceByName calls that found it
  // Outcomes of the next write calls, one each, before the flags above;
  // kOverReport takes the bytes but reports one more than asked.
  std::deque<WriteOutcome> writeOutcomes;
  std::vector<std::string> delivered;  // the bytes of every read, as handed out
  // Sees the bytes of every write that went through; a simulated phone
  // answers here by queueing reads.
  std::function<void(Interface&, const std::string&)> onWrite;
};

struct Library {
  std::vector<Interface> interfaces;
  bool enumFails = false;
  int enumerations = 0;
  int liveHandles = 0;
};

// The library the fake functions act on; Reset() empties it.
Library& State();
void Reset();
// Adds a present interface named "\\?\usb#vid_2b4c&pid_1e0a#<serial>#{...}".
Interface& AddPhone(const std::string& serial, int endpoints = 2);
// Empties an interface's scripts and records (reads, write outcomes, the
// bytes written, the call logs), releasing their memory.
void ClearTraffic(Interface& f);
// The bound table.
AdbUsbApi Table();
void* Resolve(const char* name);

}  // namespace fakeadb
