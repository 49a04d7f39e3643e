// The simulated phones, their faults, and the control commands that drive
// them. The device side (PhoneSession) and the control side (TCP control
// port, stdin, script file) both work on one PhoneFarm.
#pragma once

#include "PhoneStore.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace phonesim {

// Faults of one phone; each stays until cleared. A prefix matches every
// command that begins with it; "*" matches all.
struct Faults {
  uint32_t stallMs = 0;
  std::string stallOn;
  std::string failOn;
  std::string failText;
  std::string garbageOn;
  std::string shortOn;
  int64_t disconnectAt = -1;  // unplug once a download has brought this many bytes
  int disconnectOn = 0;       // only in this download of a session (from 1); 0: any
  int64_t pauseAt = -1;       // take no data for pauseMs once a download has brought this many bytes
  uint32_t pauseMs = 0;
  int pauseOn = 0;            // only in this download of a session (from 1); 0: any
  int endpoints = -1;         // reported endpoint count in place of the phone's own
  int64_t partialData = -1;   // answers a download with DATA for at most this many bytes
};

struct Phone {
  std::string serial;
  std::string name;  // Windows form, as the library lists it
  std::string imei;
  std::string memory;  // "4+4", "4+6" or "" (no memory line)
  uint16_t vid = 0x2b4c;
  uint16_t pid = 0x1e0a;
  int endpoints = 2;
  bool plugged = true;
  Faults faults;
  std::deque<std::string> log;  // commands received, oldest first
  uint64_t downloads = 0;
  uint64_t flashes = 0;
  uint64_t erases = 0;
  std::set<int> sessions;  // sockets of open interfaces
  PhoneStore store;
};

class PhoneFarm {
 public:
  explicit PhoneFarm(std::string storeDir = "") : storeDir_(std::move(storeDir)) {}

  // Runs one control command line; the reply is zero or more lines and then
  // "OK" or "ERR <reason>", each ending in "\n".
  std::string Execute(const std::string& line);

  // Device side.
  std::vector<std::string> PluggedNames();
  // Registers a session socket with a plugged phone; null when none has
  // that name. `endpoints` gets the count to report.
  std::shared_ptr<Phone> Attach(const std::string& name, int socket, int* endpoints);
  void Detach(const std::shared_ptr<Phone>& phone, int socket);
  void Log(const std::shared_ptr<Phone>& phone, const std::string& command);
  Faults FaultsOf(const std::shared_ptr<Phone>& phone);
  void Count(const std::shared_ptr<Phone>& phone, uint64_t Phone::*counter);
  void Unplug(const std::shared_ptr<Phone>& phone);
  bool IsPlugged(const std::shared_ptr<Phone>& phone);

  std::atomic<bool> quit{false};

 private:
  std::shared_ptr<Phone> Find(const std::string& serial);
  void UnplugLocked(Phone& phone);
  std::string Add(const std::vector<std::string>& args);

  std::mutex lock_;
  std::map<std::string, std::shared_ptr<Phone>> phones_;  // by serial
  std::vector<std::string> order_;                        // serials as added
  std::string storeDir_;
};

// The Windows-form interface name of a phone.
std::string InterfaceName(uint16_t vid, uint16_t pid, const std::string& serial);

}  // namespace phonesim
