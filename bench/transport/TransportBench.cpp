/*
 * Times one image going to several simulated phones at once, through the station's engine or as
 * bare frames on a socket, and verifies what arrived. Both runs take the same path: the simulator
 * is emptied and given fresh phones, one thread per phone erases and then downloads and flashes
 * chunk by chunk, and the clock stops when the last thread has joined. A run becomes ok only after
 * the simulator's digest of each phone matches the image. The station run works on shared slots
 * and cells, so two of them must not overlap.
 */
#include "TransportBench.h"

#include "FastbootActions.h"
#include "FastbootEngine.h"
#include "LoopSocket.h"
#include "PhoneSimControl.h"
#include "PortCells.h"
#include "PortSlots.h"
#include "SimWire.h"
#include "SampleImage.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace bench {
namespace {

std::string Serial(int i) {
  char s[16];
  // At least two digits: 1 gives BENCH01 and 16 gives BENCH16. Adding, opening and checking phones
  // all rely on this same name.
  std::snprintf(s, sizeof s, "BENCH%02d", i);
  return s;
}

bool CheckPhones(int phones, const std::vector<unsigned char>& image, std::string* error) {
  phonesim::PhoneSimControl control;
  if (!control.Connect()) {
    *error = "no control connection";
    return false;
  }
  const uint64_t want = phonesim::ImageDigest(image);
  for (int i = 1; i <= phones; ++i) {
    uint64_t digest = 0, length = 0;
    // A failed query counts as a damaged image, and the first bad phone ends the check.
    if (!control.Hash(Serial(i), &digest, &length) || digest != want || length != image.size()) {
      *error = Serial(i) + " did not receive the image intact";
      return false;
    }
  }
  return true;
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A phone over the bare wire: the handshake, then frames.
class PlainPhone {
 public:
  bool Open(const std::string& name) {
    const char* env = std::getenv(simwire::kAddressVariable);
    std::string host;
    uint16_t port = 0;
    // An empty variable is treated like an unset one, and both fall back to the default address.
    if (!adbusb::ParseHostPort(env && *env ? env : simwire::kDefaultAddress, &host, &port)) return false;
    if (!socket_.Connect(host, port, 5000)) return false;
    const std::string line = "OPEN " + name + "\n";
    if (socket_.SendAll(line.data(), line.size(), nullptr, 0, 5000, nullptr) != adbusb::IoResult::kDone) return false;
    std::string reply;
    char c;
    size_t got;
    // Reading one byte at a time stops exactly at the newline. A larger read could swallow the
    // start of the first framed reply, which Reply would then miss.
    while (socket_.RecvSome(&c, 1, 5000, &got) == adbusb::IoResult::kDone) {
      if (c == '\n') return reply.rfind("OK ", 0) == 0;
      reply.push_back(c);
    }
    return false;
  }
  bool Write(const void* data, uint32_t n) {
    unsigned char header[4];
    simwire::PutU32(header, n);
    return socket_.SendAll(header, 4, data, n, 60000, nullptr) == adbusb::IoResult::kDone;
  }
  bool ReadExact(void* out, size_t n) {
    char* p = static_cast<char*>(out);
    while (n) {
      size_t got = 0;
      // A receive may deliver fewer bytes than asked for, so the loop moves on by what came until
      // n is used up.
      if (socket_.RecvSome(p, n, 60000, &got) != adbusb::IoResult::kDone) return false;
      p += got;
      n -= got;
    }
    return true;
  }
  // An empty string stands for a failed read as well as an empty frame. Callers expect a non-empty
  // word, so both count as failure.
  std::string Reply() {
    unsigned char header[4];
    if (!ReadExact(header, 4)) return "";
    std::string text(simwire::GetU32(header), '\0');
    if (!text.empty() && !ReadExact(&text[0], text.size())) return "";
    return text;
  }
  bool Command(const std::string& c, const char* expect) {
    // Only the start of the reply has to match, so "DATA" accepts a reply that carries the length
    // after it.
    return Write(c.data(), static_cast<uint32_t>(c.size())) && Reply().rfind(expect, 0) == 0;
  }

 private:
  adbusb::LoopSocket socket_;
};

}  // namespace

std::vector<unsigned char> BenchImage(uint32_t mib) {
  const uint64_t total = static_cast<uint64_t>(mib) << 20;
  std::vector<uint32_t> payloads;
  uint64_t used = 0;
  while (used < total) {
    uint64_t left = total - used;
    // Each chunk is counted as its payload plus 20 bytes, and the last one takes what is left. For
    // 256 MiB, ten full chunks use 251658440 of 268435456 bytes, leaving 16777016, so the eleventh
    // payload is 16776996 and the total comes out exact.
    uint64_t payload = left > (24u << 20) + 20 ? (24u << 20) : left - 20;
    payloads.push_back(static_cast<uint32_t>(payload));
    used += payload + 20;
  }
  return phonesim::MakeImage(payloads, 3);
}

bool PreparePhones(int phones, std::string* error) {
  phonesim::PhoneSimControl control;
  if (!control.Connect()) {
    *error = "no simulator control port";
    return false;
  }
  std::vector<std::string> lines;
  control.Run("list", &lines);
  // The serial is the text from index 6 up to the next space, or to the end of the line if there
  // is none.
  for (const std::string& l : lines) control.Run("remove " + l.substr(6, l.find(' ', 6) - 6));
  for (int i = 1; i <= phones; ++i)
    if (!control.Run("add " + Serial(i), nullptr, error)) return false;
  return true;
}

RunResult RunStation(int phones, const std::vector<unsigned char>& image) {
  RunResult r;
  // Slots left open by an earlier run would be counted below as this run's phones, so they are
  // closed before the simulator's phones are replaced.
  station::CloseAllSlots();
  station::ResetAllCells();
  if (!PreparePhones(phones, &r.error)) return r;
  station::ScanInterfaces(station::AcceptAnyInterface);
  std::vector<int> slots;
  for (int i = 0; i < station::kSlotCount; ++i)
    if (station::PortSlots()[i].name) slots.push_back(i);
  // A run with too few or too many open phones would give a misleading rate, so it ends before the
  // clock starts. Asking for more than kSlotCount phones ends here too.
  if (static_cast<int>(slots.size()) != phones) {
    r.error = "scan opened " + std::to_string(slots.size()) + " phones";
    return r;
  }
  // Each worker writes only its own element k, so no lock is needed. k counts the open slots,
  // while the engine is given the slot's real index, and the two can differ.
  std::vector<int> results(slots.size(), -1);
  std::vector<std::string> errors(slots.size());
  std::vector<std::thread> workers;
  const auto start = std::chrono::steady_clock::now();
  for (size_t k = 0; k < slots.size(); ++k) {
    workers.emplace_back([&, k] {
      const int index = slots[k];
      station::PortSlot* slot = &station::PortSlots()[index];
      station::FastbootAction* head = station::AllocateAction();
      station::QueueErase(head, "all");
      int result = 0;
      while (head && result == 0) result = station::RunNextAction(&head, slot, index);
      station::FreeActions(head);
      if (result == 0)
        result = phonesim::WalkChunks(image, [&](const unsigned char* chunk, uint32_t length) {
          // A chunk must be downloaded before "flash:raw" can write it, so a failed download
          // returns without flashing.
          if (station::FastbootDownload(slot, index, chunk, length) != 0) return -1;
          return station::FastbootCommand(slot, index, "flash:raw", nullptr);
        });
      results[k] = result;
      errors[k] = station::GetFastbootError();
    });
  }
  for (auto& t : workers) t.join();
  // Taken before the slots are closed and the digests checked, so neither adds to the measured
  // time.
  r.seconds = Since(start);
  r.bytes = image.size() * slots.size();
  station::CloseAllSlots();
  for (size_t k = 0; k < slots.size(); ++k)
    if (results[k] != 0) {
      r.error = "slot " + std::to_string(slots[k]) + ": " + errors[k];
      return r;
    }
  r.ok = CheckPhones(phones, image, &r.error);
  return r;
}

RunResult RunPlain(int phones, const std::vector<unsigned char>& image, uint32_t frameBytes) {
  RunResult r;
  if (!PreparePhones(phones, &r.error)) return r;
  // Ints rather than bools: vector<bool> packs its elements into shared words, and threads writing
  // neighbouring entries would race.
  std::vector<int> ok(static_cast<size_t>(phones), 0);
  std::vector<std::thread> senders;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 1; i <= phones; ++i) {
    senders.emplace_back([&, i] {
      PlainPhone p;
      // Connecting and the handshake fall inside the timed part here, whereas RunStation scans
      // before its clock starts. An early return leaves this phone's entry at 0, which means
      // failed.
      if (!p.Open("\\\\?\\usb#vid_2b4c&pid_1e0a#" + Serial(i) + "#{f72fe0d4-cbcb-407d-8814-9ed673d0dd6b}")) return;
      if (!p.Command("erase:all", "OKAY")) return;
      const int walked = phonesim::WalkChunks(image, [&](const unsigned char* chunk, uint32_t length) {
        char command[32];
        // The length is eight hex digits, so a 24 MiB chunk gives "download:01800000".
        std::snprintf(command, sizeof command, "download:%08x", length);
        if (!p.Command(command, "DATA")) return -1;
        for (uint32_t at = 0; at < length; at += frameBytes) {
          // The last frame is cut to what remains: 10000 bytes in frames of 4096 go out as 4096,
          // 4096 and 1808.
          const uint32_t n = length - at < frameBytes ? length - at : frameBytes;
          if (!p.Write(chunk + at, n)) return -1;
        }
        // The phone answers once for the whole payload, not per frame, and this reply must be read
        // before the next command or the replies would fall out of step.
        if (p.Reply() != "OKAY") return -1;
        return p.Command("flash:raw", "OKAY") ? 0 : -1;
      });
      ok[static_cast<size_t>(i - 1)] = walked == 0;
    });
  }
  for (auto& t : senders) t.join();
  r.seconds = Since(start);
  r.bytes = image.size() * static_cast<uint64_t>(phones);
  for (int v : ok)
    if (!v) {
      r.error = "a plain sender failed";
      return r;
    }
  r.ok = CheckPhones(phones, image, &r.error);
  return r;
}

void PrintRow(const char* label, int phones, const RunResult& r) {
  if (!r.ok) {
    std::printf("  %-28s %2d phone(s): FAILED (%s)\n", label, phones, r.error.c_str());
    return;
  }
  std::printf("  %-28s %2d phone(s): %7.3f s  %8.1f MB/s aggregate  %7.1f MB/s per phone\n", label, phones,
              r.seconds, r.MegabytesPerSecond(), r.MegabytesPerSecond() / phones);
}

bool ParseArgs(int argc, char** argv, uint32_t* mib, std::vector<int>* counts) {
  for (int i = 1; i < argc; ++i) {
    // The test on i + 1 sends an option without its value to the usage branch.
    if (!std::strcmp(argv[i], "--mib") && i + 1 < argc) {
      *mib = static_cast<uint32_t>(std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--phones") && i + 1 < argc) {
      // A given list replaces the default counts instead of adding to them.
      counts->clear();
      for (char* t = std::strtok(argv[++i], ","); t; t = std::strtok(nullptr, ",")) counts->push_back(std::atoi(t));
    } else {
      std::fprintf(stderr, "usage: %s [--mib N] [--phones 1,16]\n", argv[0]);
      return false;
    }
  }
  return true;
}

}  // namespace bench
