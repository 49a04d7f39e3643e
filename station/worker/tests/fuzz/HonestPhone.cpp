/*
 * Plays the phone's side of a fastboot exchange inside the fake USB library's write hook. Each
 * write reaches OnWrite, which takes it as data while downloadLeft_ is above zero and otherwise as
 * one whole command; answers are queued on the interface's reads. Downloaded bytes wait in
 * pending_ until "flash:raw" moves them to store_. Reset must come before any traffic, since it
 * installs the hook.
 */
#include "HonestPhone.h"

#include <cstdio>
#include <cstdlib>

namespace workerfuzz {

void HonestPhone::Reset(const std::string& imei, const std::string& memory, std::map<int, Fault> faults) {
  *this = HonestPhone();
  imei_ = imei;
  memory_ = memory;
  faults_ = std::move(faults);
  fakeadb::Interface& usb = fakeadb::State().interfaces.at(0);
  fakeadb::ClearTraffic(usb);
  usb.present = true;
  usb.failWriteAt = -1;
  usb.writeZero = false;
  // The hook holds a bare pointer to this object, so the phone must stay alive and in place until
  // Release clears it.
  usb.onWrite = [this](fakeadb::Interface& f, const std::string& bytes) { OnWrite(f, bytes); };
}

void HonestPhone::Release() {
  fakeadb::Interface& usb = fakeadb::State().interfaces.at(0);
  fakeadb::ClearTraffic(usb);
  usb.onWrite = nullptr;
  *this = HonestPhone();
}

void HonestPhone::Reply(fakeadb::Interface& usb, const std::string& text, int timeouts) {
  // A slow fault delays just the next reply: for "oem device-info" that is the first INFO line,
  // not the OKAY.
  if (slowReplies_ > 0) {
    --slowReplies_;
    timeouts = 3;
  }
  usb.reads.push_back({text, timeouts, 0});
}

void HonestPhone::OnWrite(fakeadb::Interface& usb, const std::string& bytes) {
  if (downloadLeft_ == 0) {
    Command(usb, bytes);
    return;
  }
  // With 5 bytes left, a write of 8 stores 5, counts 3 as surplus and queues the closing OKAY.
  const uint64_t use = bytes.size() < downloadLeft_ ? bytes.size() : downloadLeft_;
  pending_.append(bytes, 0, use);
  surplus_ += bytes.size() - use;
  downloadLeft_ -= use;
  if (downloadLeft_ == 0) Reply(usb, "OKAY");
}

void HonestPhone::Command(fakeadb::Interface& usb, const std::string& command) {
  // Fault keys count from 0 and count commands only; data writes don't advance them.
  const int index = static_cast<int>(commands_.size());
  commands_.push_back(command);
  auto it = faults_.find(index);
  const Fault fault = it == faults_.end() ? Fault::kNone : it->second;
  const bool isDownload = command.rfind("download:", 0) == 0 && command.size() == 17;
  // INFO lines and timeouts before an answer harm nothing; the others do.
  if (fault != Fault::kNone && fault != Fault::kInfoFirst && fault != Fault::kSlow &&
      (isDownload || (fault != Fault::kPartialData && fault != Fault::kExcessData)))
    fired_ = true;
  switch (fault) {
    case Fault::kFail: return Reply(usb, "FAILinjected");
    case Fault::kGarbage: return Reply(usb, "\x01\x7fZQ#garbage");
    case Fault::kShort: return Reply(usb, "OKA");
    case Fault::kSilent: return;
    case Fault::kGone:
      usb.present = false;
      return;
    case Fault::kInfoFirst:
      Reply(usb, "INFOinjected line one");
      Reply(usb, "INFOinjected line two");
      break;
    case Fault::kSlow: slowReplies_ = 1; break;
    default: break;
  }

  if (command == "getvar:imei") return Reply(usb, "OKAY" + imei_);
  if (command.rfind("getvar:", 0) == 0) return Reply(usb, "FAILunknown variable");
  if (command == "oem device-info") {
    Reply(usb, "INFODevice unlocked: true");
    if (!memory_.empty()) Reply(usb, "INFO" + memory_ + ": true");
    return Reply(usb, "OKAY");
  }
  if (command == "erase:all") {
    store_.clear();
    return Reply(usb, "OKAY");
  }
  if (isDownload) {
    char* end = nullptr;
    const unsigned long long size = std::strtoull(command.c_str() + 9, &end, 16);
    // *end is nonzero if any of the eight characters isn't a hex digit; the size limit is 16 MiB.
    if (*end || size > (1u << 24)) return Reply(usb, "FAILbad download size");
    uint64_t asked = size;
    // For "download:00000010" this answers DATA00000008, and the phone then takes 8 bytes as data.
    if (fault == Fault::kPartialData && size > 0) asked = size / 2;  // takes only part of it, honestly
    if (fault == Fault::kExcessData) asked = size + 1;
    pending_.clear();
    hasPending_ = true;
    char data[24];
    std::snprintf(data, sizeof data, "DATA%08llx", static_cast<unsigned long long>(asked));
    Reply(usb, data);
    downloadLeft_ = asked;
    // With nothing to wait for, OnWrite would read the next write as a command and never send this
    // closing OKAY.
    if (asked == 0) Reply(usb, "OKAY");
    return;
  }
  if (command == "flash:raw") {
    // A flag rather than pending_.empty(), so a zero-length download can still be flashed, once.
    if (!hasPending_) return Reply(usb, "FAILno image downloaded");
    store_ += pending_;
    pending_.clear();
    hasPending_ = false;
    return Reply(usb, "OKAY");
  }
  ++strangers_;
  Reply(usb, "FAILunknown command");
}

}  // namespace workerfuzz
