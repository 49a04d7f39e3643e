#include "PhoneFarm.h"

#include <sys/socket.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace phonesim {
namespace {
constexpr size_t kLogMax = 10000;

std::vector<std::string> Split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  std::string word;
  while (in >> word) out.push_back(word);
  return out;
}

std::string Rest(const std::vector<std::string>& words, size_t from) {
  std::string out;
  // Words are joined by one space, whatever spacing the command line had. With `from` past the end
  // the result is empty, so a fail fault without TEXT answers a bare "FAIL".
  for (size_t i = from; i < words.size(); ++i) out += (i > from ? " " : "") + words[i];
  return out;
}

// A boot loader's reply is at most 64 bytes: "OKAY" or "FAIL" and 60 more.
constexpr size_t kReplyText = 60;

// Text a phone puts into a reply: printable, and short enough for one.
bool ValidReplyText(const std::string& s) {
  if (s.size() > kReplyText) return false;
  // Bytes from 0x80 up fail on either kind of char: as negative values they are below 0x20, as
  // unsigned ones above 0x7e.
  for (char c : s)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

// The serial follows "OKAY" in a getvar reply, hence the same length limit. It is also a word in
// control lines and a file name under the store folder, so spaces, dots and slashes must stay out.
bool ValidSerial(const std::string& s) {
  if (s.empty() || s.size() > kReplyText) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
  return true;
}

bool ParseNumber(const std::string& text, int base, long long* out) {
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, base);
  if (text.empty() || *end) return false;
  *out = v;
  return true;
}
// The optional download number at words[at] (from 1; absent: any download).
bool DownloadIndex(const std::vector<std::string>& words, size_t at, int* out) {
  long long n = 0;
  if (words.size() <= at) {
    *out = 0;
    return true;
  }
  if (!ParseNumber(words[at], 10, &n) || n < 1 || n > 1000000) return false;
  *out = static_cast<int>(n);
  return true;
}

}  // namespace

std::string InterfaceName(uint16_t vid, uint16_t pid, const std::string& serial) {
  char head[64];
  std::snprintf(head, sizeof head, "\\\\?\\usb#vid_%04x&pid_%04x#", vid, pid);
  return head + serial + "#{f72fe0d4-cbcb-407d-8814-9ed673d0dd6b}";
}

std::shared_ptr<Phone> PhoneFarm::Find(const std::string& serial) {
  auto it = phones_.find(serial);
  return it == phones_.end() ? nullptr : it->second;
}

void PhoneFarm::UnplugLocked(Phone& phone) {
  phone.plugged = false;
  // shutdown wakes a thread blocked in recv without freeing the descriptor. Closing it here would
  // let the number be reused while the session still holds it.
  for (int s : phone.sessions) ::shutdown(s, SHUT_RDWR);
  phone.log.push_back("! unplugged");
  // Entries are added one at a time, so dropping one keeps the log within kLogMax.
  if (phone.log.size() > kLogMax) phone.log.pop_front();
}

// The phone is built aside and enters phones_ and order_ only at the end, so a refused option
// leaves the farm unchanged.
std::string PhoneFarm::Add(const std::vector<std::string>& w) {
  if (w.size() < 2 || !ValidSerial(w[1])) return "ERR usage: add SERIAL [imei=..] [mem=4+4|4+6|none] [endpoints=N] [vid=HEX] [pid=HEX] [unplugged]\n";
  if (Find(w[1])) return "ERR phone exists\n";
  auto p = std::make_shared<Phone>();
  p->serial = w[1];
  char imei[32];
  // The default is "86" and the phone's position padded to 13 digits: the third phone gets
  // 860000000000003.
  std::snprintf(imei, sizeof imei, "86%013zu", order_.size() + 1);
  p->imei = imei;
  p->memory = "4+6";
  for (size_t i = 2; i < w.size(); ++i) {
    const std::string& a = w[i];
    long long v = 0;
    if (a.rfind("imei=", 0) == 0) {
      if (!ValidReplyText(a.substr(5))) return "ERR imei is at most 60 printable characters\n";
      p->imei = a.substr(5);
    } else if (a.rfind("mem=", 0) == 0) {
      const std::string m = a.substr(4);
      if (m != "4+4" && m != "4+6" && m != "none") return "ERR mem is 4+4, 4+6 or none\n";
      p->memory = m == "none" ? "" : m;
    } else if (a.rfind("endpoints=", 0) == 0 && ParseNumber(a.substr(10), 10, &v) && v >= 0 && v < 32) {
      p->endpoints = static_cast<int>(v);
    } else if (a.rfind("vid=", 0) == 0 && ParseNumber(a.substr(4), 16, &v) && v >= 0 && v <= 0xffff) {
      p->vid = static_cast<uint16_t>(v);
    } else if (a.rfind("pid=", 0) == 0 && ParseNumber(a.substr(4), 16, &v) && v >= 0 && v <= 0xffff) {
      p->pid = static_cast<uint16_t>(v);
    } else if (a == "unplugged") {
      p->plugged = false;
    } else {
      return "ERR bad option " + a + "\n";
    }
  }
  p->name = InterfaceName(p->vid, p->pid, p->serial);
  // Opening comes after the options are checked, because it creates or empties the file and a
  // refused command should not do that.
  if (!storeDir_.empty() && !p->store.OpenFile(storeDir_ + "/" + p->serial + ".bin"))
    return "ERR cannot create the store file\n";
  phones_[p->serial] = p;
  order_.push_back(p->serial);
  return "OK\n";
}

std::string PhoneFarm::Execute(const std::string& line) {
  const std::vector<std::string> w = Split(line);
  if (w.empty() || w[0][0] == '#') return "OK\n";
  const std::string& cmd = w[0];
  std::lock_guard<std::mutex> hold(lock_);
  if (cmd == "add") return Add(w);
  if (cmd == "quit") {
    quit = true;
    return "OK\n";
  }
  if (cmd == "list") {
    std::string out;
    for (const std::string& serial : order_) {
      const Phone& p = *phones_[serial];
      PhoneStore::Snapshot s = phones_[serial]->store.Get();
      char buf[512];
      std::snprintf(buf, sizeof buf,
                    "phone %s plugged=%d endpoints=%d imei=%s mem=%s stored=%" PRIu64 " downloads=%" PRIu64
                    " flashes=%" PRIu64 " erases=%" PRIu64 " sessions=%zu name=%s\n",
                    p.serial.c_str(), p.plugged ? 1 : 0, p.faults.endpoints >= 0 ? p.faults.endpoints : p.endpoints,
                    p.imei.c_str(), p.memory.empty() ? "none" : p.memory.c_str(), s.length, p.downloads, p.flashes,
                    p.erases, p.sessions.size(), p.name.c_str());
      out += buf;
    }
    return out + "OK\n";
  }
  if (w.size() < 2) return "ERR missing serial\n";
  std::shared_ptr<Phone> p = Find(w[1]);
  if (!p) return "ERR no such phone\n";
  if (cmd == "plug") {
    p->plugged = true;
    return "OK\n";
  }
  if (cmd == "unplug") {
    UnplugLocked(*p);
    return "OK\n";
  }
  if (cmd == "remove") {
    UnplugLocked(*p);
    phones_.erase(w[1]);
    for (auto it = order_.begin(); it != order_.end(); ++it)
      if (*it == w[1]) {
        order_.erase(it);
        break;
      }
    return "OK\n";
  }
  if (cmd == "clear") {
    p->faults = Faults();
    return "OK\n";
  }
  if (cmd == "reset") {
    p->store.Erase();
    p->log.clear();
    p->downloads = p->flashes = p->erases = 0;
    return "OK\n";
  }
  if (cmd == "hash") {
    const PhoneStore::Snapshot s = p->store.Get();
    char buf[96];
    std::snprintf(buf, sizeof buf, "hash %016" PRIx64 " %" PRIu64 "\n", s.digest, s.length);
    return std::string(buf) + "OK\n";
  }
  if (cmd == "file") {
    const PhoneStore::Snapshot s = p->store.Get();
    if (s.path.empty()) return "ERR not storing to files (start with --store-dir)\n";
    return "file " + s.path + " " + std::to_string(s.length) + "\nOK\n";
  }
  if (cmd == "log") {
    std::string out;
    for (const std::string& c : p->log) out += "cmd " + c + "\n";
    return out + "OK\n";
  }
  if (cmd == "fault") {
    if (w.size() < 3) return "ERR usage: fault SERIAL KIND ARGS\n";
    const std::string& kind = w[2];
    long long v = 0, ms = 0;
    Faults& f = p->faults;
    if (kind == "stall" && w.size() >= 4 && ParseNumber(w[3], 10, &v) && v >= 0) {
      f.stallMs = static_cast<uint32_t>(v);
      f.stallOn = w.size() >= 5 ? w[4] : "*";
    } else if (kind == "fail" && w.size() >= 4) {
      if (!ValidReplyText(Rest(w, 4))) return "ERR the FAIL text is at most 60 printable characters\n";
      f.failOn = w[3];
      f.failText = Rest(w, 4);
    } else if (kind == "garbage" && w.size() >= 4) {
      f.garbageOn = w[3];
    } else if (kind == "short" && w.size() >= 4) {
      f.shortOn = w[3];
    } else if (kind == "disconnect-at" && w.size() >= 4 && w.size() <= 5 && ParseNumber(w[3], 10, &v) && v >= 0 &&
               DownloadIndex(w, 4, &f.disconnectOn)) {
      f.disconnectAt = v;
    } else if (kind == "pause-at" && w.size() >= 5 && w.size() <= 6 && ParseNumber(w[3], 10, &v) && v >= 0 &&
               ParseNumber(w[4], 10, &ms) && ms >= 0 && ms <= 600000 && DownloadIndex(w, 5, &f.pauseOn)) {
      f.pauseAt = v;
      f.pauseMs = static_cast<uint32_t>(ms);
    } else if (kind == "endpoints" && w.size() >= 4 && ParseNumber(w[3], 10, &v) && v >= 0 && v < 32) {
      f.endpoints = static_cast<int>(v);
    } else if (kind == "partial" && w.size() >= 4 && ParseNumber(w[3], 10, &v) && v >= 0) {
      f.partialData = v;
    } else {
      return "ERR usage: fault SERIAL stall MS [PREFIX] | fail PREFIX [TEXT] | garbage PREFIX | short PREFIX | "
             "disconnect-at BYTES [DOWNLOAD] | pause-at BYTES MS [DOWNLOAD] | endpoints N | partial BYTES\n";
    }
    return "OK\n";
  }
  return "ERR unknown command\n";
}

std::vector<std::string> PhoneFarm::PluggedNames() {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<std::string> out;
  for (const std::string& serial : order_)
    if (phones_[serial]->plugged) out.push_back(phones_[serial]->name);
  return out;
}

std::shared_ptr<Phone> PhoneFarm::Attach(const std::string& name, int socket, int* endpoints) {
  std::lock_guard<std::mutex> hold(lock_);
  for (auto& entry : phones_) {
    Phone& p = *entry.second;
    // Testing `plugged` and adding the socket under one lock means an unplug either comes first
    // and refuses the session, or comes later and finds its socket.
    if (p.plugged && p.name == name) {
      p.sessions.insert(socket);
      *endpoints = p.faults.endpoints >= 0 ? p.faults.endpoints : p.endpoints;
      return entry.second;
    }
  }
  return nullptr;
}

void PhoneFarm::Detach(const std::shared_ptr<Phone>& phone, int socket) {
  std::lock_guard<std::mutex> hold(lock_);
  // This must run before the socket is closed. Otherwise the number could be given to a new
  // connection, and a later unplug would shut that one down.
  phone->sessions.erase(socket);
}

void PhoneFarm::Log(const std::shared_ptr<Phone>& phone, const std::string& command) {
  std::lock_guard<std::mutex> hold(lock_);
  phone->log.push_back(command);
  if (phone->log.size() > kLogMax) phone->log.pop_front();
}

Faults PhoneFarm::FaultsOf(const std::shared_ptr<Phone>& phone) {
  std::lock_guard<std::mutex> hold(lock_);
  // Returns a copy, so the caller can use it without the lock while control commands change the
  // original.
  return phone->faults;
}

void PhoneFarm::Count(const std::shared_ptr<Phone>& phone, uint64_t Phone::*counter) {
  std::lock_guard<std::mutex> hold(lock_);
  ++((*phone).*counter);
}

void PhoneFarm::Unplug(const std::shared_ptr<Phone>& phone) {
  std::lock_guard<std::mutex> hold(lock_);
  UnplugLocked(*phone);
}

bool PhoneFarm::IsPlugged(const std::shared_ptr<Phone>& phone) {
  std::lock_guard<std::mutex> hold(lock_);
  return phone->plugged;
}

}  // namespace phonesim
