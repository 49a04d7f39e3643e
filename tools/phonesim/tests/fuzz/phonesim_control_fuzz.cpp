// The phone simulator's control lines, and what its phones then answer.
// Input: lines; each is a control command, except lines starting with '!',
// whose rest is sent to every plugged phone as an extra fastboot command.
// Properties:
// - every reply is whole lines, the last "OK" or "ERR <reason>" and no other
//   line either; the phones listed are exactly those added and not removed,
//   in the order added;
// - afterwards every plugged phone serves a session over its wire (the
//   session's "OK" line, then bulk-in frames of at most 64 bytes: the size
//   of a boot loader's reply); a phone without faults answers its IMEI, its
//   memory report, DATA and OKAY for a download, OKAY for the flash, and
//   then holds the downloaded bytes by the simulator's digest.
#include "ContentHash.h"
#include "FuzzCheck.h"
#include "LoopbackServer.h"
#include "PhoneFarm.h"
#include "PhoneSession.h"
#include "SimWire.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

std::vector<std::string> CheckReply(const std::string& reply) {
  FUZZ_CHECK(!reply.empty() && reply.back() == '\n', "a reply is whole lines");
  std::vector<std::string> lines;
  for (size_t at = 0; at < reply.size();) {
    const size_t nl = reply.find('\n', at);
    lines.push_back(reply.substr(at, nl - at));
    at = nl + 1;
  }
  const std::string& last = lines.back();
  FUZZ_CHECK(last == "OK" || last.compare(0, 4, "ERR ") == 0, "a reply ends in OK or ERR");
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    FUZZ_CHECK(lines[i] != "OK" && lines[i].compare(0, 4, "ERR ") != 0, "no other line reads as the end");
  lines.pop_back();
  return lines;
}

struct Listed {
  std::string serial, imei, memory, name;
  bool plugged;
};

std::vector<Listed> List(phonesim::PhoneFarm& farm) {
  std::vector<Listed> out;
  for (const std::string& line : CheckReply(farm.Execute("list"))) {
    Listed l;
    const std::vector<std::string> w = Words(line);
    FUZZ_CHECK(w.size() >= 2 && w[0] == "phone", "a list line names a phone");
    l.serial = w[1];
    l.plugged = line.find(" plugged=1 ") != std::string::npos;
    for (const std::string& word : w) {
      if (word.rfind("imei=", 0) == 0) l.imei = word.substr(5);
      if (word.rfind("mem=", 0) == 0) l.memory = word.substr(4);
      if (word.rfind("name=", 0) == 0) l.name = word.substr(5);
    }
    out.push_back(l);
  }
  return out;
}

void SendFrame(int s, const std::string& bytes) {
  unsigned char h[4];
  simwire::PutU32(h, static_cast<uint32_t>(bytes.size()));
  std::string frame(reinterpret_cast<char*>(h), 4);
  frame += bytes;
  fuzzsupport::SendAll(s, frame.data(), frame.size());
}

// Everything until the peer closes (the fuzzer's timer signals interrupt
// waits, so EINTR goes on).
std::string ReceiveAll(int s) {
  std::string got;
  char buf[4096];
  for (;;) {
    const ssize_t n = recv(s, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return got;
    got.append(buf, static_cast<size_t>(n));
  }
}

const std::string kData = "sixteen bytes..!";

// One session with a plugged phone: the station's steps and the extra
// commands. Gives the bulk-in frames.
std::vector<std::string> Session(phonesim::PhoneFarm& farm, const Listed& phone, const std::vector<std::string>& extra) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
  timeval tv{5, 0};
  setsockopt(pair[0], SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::thread sim([&farm, s = pair[1]] { phonesim::ServeConnection(farm, s); });
  const std::string open = "OPEN " + phone.name + "\n";
  fuzzsupport::SendAll(pair[0], open.data(), open.size());
  // As the USB library does: the frames only after the session's line.
  const std::string head = fuzzsupport::ReceiveThrough(pair[0], "\n", 1024);
  FUZZ_CHECK(!head.empty() && head.find('\n') == head.size() - 1, "the session's line comes alone");
  const std::string line = head.substr(0, head.size() - 1);
  for (const char* c : {"getvar:imei", "oem device-info", "download:00000010"}) SendFrame(pair[0], c);
  SendFrame(pair[0], kData);
  SendFrame(pair[0], "flash:raw");
  for (const std::string& c : extra) SendFrame(pair[0], c);
  shutdown(pair[0], SHUT_WR);
  const std::string stream = ReceiveAll(pair[0]);
  sim.join();
  close(pair[0]);

  unsigned vid, pid, dc, dsc, dp, ic, isc, ip, eps;
  char serial[80] = {};
  FUZZ_CHECK(std::sscanf(line.c_str(), "OK %x %x %u %u %u %u %u %u %u %79s", &vid, &pid, &dc, &dsc, &dp, &ic, &isc, &ip,
                         &eps, serial) == 10 &&
                 phone.serial == serial,
             "a plugged phone's session opens with its OK line");
  std::vector<std::string> frames;
  for (size_t at = 0; at < stream.size();) {
    FUZZ_CHECK(stream.size() - at >= 4, "bulk-in frames are whole");
    const uint32_t n = simwire::GetU32(reinterpret_cast<const unsigned char*>(stream.data() + at));
    FUZZ_CHECK(n <= 64, "a reply is at most 64 bytes");
    FUZZ_CHECK(stream.size() - at - 4 >= n, "bulk-in frames are whole");
    frames.push_back(stream.substr(at + 4, n));
    at += 4 + n;
  }
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  phonesim::PhoneFarm farm;
  std::vector<std::string> serials;      // added and not removed, in order
  std::set<std::string> faulty;          // phones whose faults change answers
  std::vector<std::string> extra;
  bool stalls = false;
  const std::string text(reinterpret_cast<const char*>(data), size);
  int lines = 0;
  for (size_t at = 0; at < text.size() && lines < 64; ++lines) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    const std::string line = text.substr(at, nl - at);
    at = nl + 1;
    if (!line.empty() && line[0] == '!') {
      if (extra.size() < 4) extra.push_back(line.substr(1, 200));
      continue;
    }
    const std::vector<std::string> w = Words(line);
    if (!w.empty() && w[0] == "quit") continue;  // the simulator would stop here
    CheckReply(farm.Execute(line));
    if (w.size() >= 2) {
      // Whether the phone is there now, from the simulator's own answer.
      const bool there = CheckReply(farm.Execute("hash " + w[1])).size() == 1;
      if (w[0] == "add" && there && std::find(serials.begin(), serials.end(), w[1]) == serials.end())
        serials.push_back(w[1]);
      if (w[0] == "remove" && !there) serials.erase(std::remove(serials.begin(), serials.end(), w[1]), serials.end());
      if (w[0] == "fault" && there) faulty.insert(w[1]);
      if (w[0] == "clear" && there) faulty.erase(w[1]);
      if (w[0] == "fault" && w.size() >= 3 && w[2] == "stall") stalls = true;
    }
  }
  const std::vector<Listed> listed = List(farm);
  FUZZ_CHECK(listed.size() == serials.size(), "the phones listed are those added and not removed");
  for (size_t i = 0; i < listed.size(); ++i) FUZZ_CHECK(listed[i].serial == serials[i], "listed in the order added");
  if (stalls) return 0;  // a stalled phone would hold the run

  int sessions = 0;
  for (const Listed& phone : listed) {
    if (!phone.plugged || ++sessions > 3) continue;
    const std::vector<std::string> frames = Session(farm, phone, extra);
    if (faulty.count(phone.serial)) continue;
    std::vector<std::string> want = {"OKAY" + phone.imei, "INFODevice unlocked: true"};
    if (phone.memory != "none") want.push_back("INFO" + phone.memory + ": true");
    for (const char* r : {"OKAY", "DATA00000010", "OKAY", "OKAY"}) want.push_back(r);
    FUZZ_CHECK(frames.size() >= want.size() && std::equal(want.begin(), want.end(), frames.begin()),
               "a phone without faults answers the station's steps");
    simwire::ContentHash h;
    h.Update(kData.data(), kData.size());
    char digest[64];
    std::snprintf(digest, sizeof digest, "hash %016" PRIx64 " 16", h.Digest());
    const std::vector<std::string> held = CheckReply(farm.Execute("hash " + phone.serial));
    if (extra.empty()) FUZZ_CHECK(held.size() == 1 && held[0] == digest, "the phone holds the bytes it flashed");
  }
  return 0;
}
