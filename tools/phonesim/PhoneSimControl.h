// Client of the phone simulator's control port, for tests and benchmarks
// (native and under Wine): one connection, one command line at a time.
#pragma once

#include "LoopSocket.h"

#include <cstdint>
#include <string>
#include <vector>

namespace phonesim {

class PhoneSimControl {
 public:
  // "host:port"; empty takes QN_PHONESIM_CONTROL, else the default.
  bool Connect(const std::string& hostPort = "");
  // Sends one command; true on "OK", with the lines before it in `lines`,
  // false on "ERR" (its text in `error`) or a broken connection.
  bool Run(const std::string& command, std::vector<std::string>* lines = nullptr, std::string* error = nullptr);
  // The digest and length of what the phone has flashed.
  bool Hash(const std::string& serial, uint64_t* digest, uint64_t* length);
  // The commands the phone received, oldest first.
  std::vector<std::string> Log(const std::string& serial);

 private:
  adbusb::LoopSocket socket_;
  std::string pending_;
};

}  // namespace phonesim
