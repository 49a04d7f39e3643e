// A phone for the worker's fuzz targets, behind the fake USB library: a boot
// loader that answers the station's fastboot commands truthfully and holds
// exactly the bytes it committed, unless a fault is injected for the n-th
// command it receives (a FAIL, bytes that are no status, a short reply,
// DATA for fewer or more bytes than asked, INFO lines or timeouts before the
// answer, no answer, or the phone unplugged).
#pragma once

#include "FakeAdb.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace workerfuzz {

enum class Fault : uint8_t { kNone, kFail, kGarbage, kShort, kPartialData, kExcessData, kInfoFirst, kSlow, kSilent, kGone };
constexpr int kFaultKinds = 10;

class HonestPhone {
 public:
  // Plugs the phone into the fake library's first interface, emptied.
  void Reset(const std::string& imei, const std::string& memory, std::map<int, Fault> faults);
  // Unplugs it and releases what the run allocated (for the fuzzer's leak
  // check, which counts what an input leaves allocated).
  void Release();

  const std::string& Holds() const { return store_; }
  const std::vector<std::string>& Commands() const { return commands_; }
  // Data bytes that came while no download wanted any, or beyond one.
  uint64_t Surplus() const { return surplus_; }
  // Commands that are none of the road's.
  size_t Strangers() const { return strangers_; }
  // Whether a fault that should cost the phone its SUCCESS was injected.
  bool AnyFaultFired() const { return fired_; }

 private:
  void OnWrite(fakeadb::Interface& usb, const std::string& bytes);
  void Command(fakeadb::Interface& usb, const std::string& command);
  void Reply(fakeadb::Interface& usb, const std::string& text, int timeouts = 0);

  std::string imei_;
  std::string memory_;
  std::map<int, Fault> faults_;
  std::string store_;
  std::string pending_;
  bool hasPending_ = false;
  uint64_t downloadLeft_ = 0;
  uint64_t surplus_ = 0;
  size_t strangers_ = 0;
  bool fired_ = false;
  int slowReplies_ = 0;
  std::vector<std::string> commands_;
};

}  // namespace workerfuzz
