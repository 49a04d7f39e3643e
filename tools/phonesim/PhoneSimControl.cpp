/*
 * Sends command lines to the simulator and gathers the reply lines up to the closing OK or ERR.
 * Connect must succeed first; Hash and Log are built on Run and parse its lines. Received bytes
 * wait in pending_ until a full line is there.
 */
#include "PhoneSimControl.h"

#include "SimWire.h"

#include <cstdio>
#include <cstdlib>
#include <cinttypes>

namespace phonesim {
namespace {
constexpr uint32_t kTimeoutMs = 10000;
}

bool PhoneSimControl::Connect(const std::string& hostPort) {
  std::string text = hostPort;
  if (text.empty()) {
    const char* env = std::getenv(simwire::kControlVariable);
    text = env && *env ? env : simwire::kDefaultControl;
  }
  std::string host;
  uint16_t port = 0;
  if (!adbusb::ParseHostPort(text, &host, &port)) return false;
  // Leftovers of an earlier connection would be taken for the first reply.
  pending_.clear();
  return socket_.Connect(host, port, kTimeoutMs);
}

bool PhoneSimControl::Run(const std::string& command, std::vector<std::string>* lines, std::string* error) {
  if (lines) lines->clear();
  const std::string line = command + "\n";
  if (socket_.SendAll(line.data(), line.size(), nullptr, 0, kTimeoutMs, nullptr) != adbusb::IoResult::kDone) {
    if (error) *error = "control connection lost";
    return false;
  }
  for (;;) {
    size_t nl;
    while ((nl = pending_.find('\n')) != std::string::npos) {
      const std::string reply = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      if (reply == "OK") return true;
      // Data lines start with words such as "cmd" or "phone", so a logged command named OK cannot
      // end the reply early.
      if (reply.rfind("ERR", 0) == 0) {
        // Drops the "ERR " in front: "ERR no such phone" becomes "no such phone".
        if (error) *error = reply.size() > 4 ? reply.substr(4) : reply;
        return false;
      }
      if (lines) lines->push_back(reply);
    }
    char buf[4096];
    size_t got = 0;
    if (socket_.RecvSome(buf, sizeof buf, kTimeoutMs, &got) != adbusb::IoResult::kDone) {
      if (error) *error = "control connection lost";
      return false;
    }
    pending_.append(buf, got);
  }
}

bool PhoneSimControl::Hash(const std::string& serial, uint64_t* digest, uint64_t* length) {
  std::vector<std::string> lines;
  if (!Run("hash " + serial, &lines) || lines.size() != 1) return false;
  unsigned long long d = 0, n = 0;
  // Both numbers must parse, and the outputs are written only after that.
  if (std::sscanf(lines[0].c_str(), "hash %llx %llu", &d, &n) != 2) return false;
  *digest = d;
  *length = n;
  return true;
}

std::vector<std::string> PhoneSimControl::Log(const std::string& serial) {
  std::vector<std::string> lines, out;
  if (!Run("log " + serial, &lines)) return out;
  // Unplug events appear here too, as "! unplugged".
  for (const std::string& l : lines)
    if (l.rfind("cmd ", 0) == 0) out.push_back(l.substr(4));
  return out;
}

}  // namespace phonesim
