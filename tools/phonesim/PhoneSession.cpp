#include "PhoneSession.h"

#include "SimWire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace phonesim {
namespace {

constexpr uint64_t kMaxDownload = 1ull << 30;
constexpr uint32_t kMaxCommand = 64 * 1024;

class Reader {
 public:
  explicit Reader(int socket, size_t size) : socket_(socket), buffer_(size) {}

  // Makes at least one byte available; false at the end of the stream.
  bool Fill() {
    // Receiving only when the buffer is used up means the reset of both indexes loses nothing.
    if (start_ < end_) return true;
    start_ = end_ = 0;
    for (;;) {
      const ssize_t n = ::recv(socket_, buffer_.data(), buffer_.size(), 0);
      if (n > 0) {
        end_ = static_cast<size_t>(n);
        return true;
      }
      // A signal during recv is no reason to end the stream; other errors count as its end.
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
  }
  // Up to `max` bytes that have arrived, without copying them.
  size_t Peek(const unsigned char** data, size_t max) {
    if (!Fill()) return 0;
    *data = buffer_.data() + start_;
    const size_t n = end_ - start_;
    return n < max ? n : max;
  }
  void Skip(size_t n) { start_ += n; }
  bool ReadExact(void* out, size_t n) {
    unsigned char* p = static_cast<unsigned char*>(out);
    while (n > 0) {
      const unsigned char* d = nullptr;
      // A piece may be shorter than asked for, so the loop collects until `n` reaches 0. A stream
      // that ends halfway gives false with `out` partly filled.
      const size_t k = Peek(&d, n);
      if (k == 0) return false;
      std::memcpy(p, d, k);
      Skip(k);
      p += k;
      n -= k;
    }
    return true;
  }
  bool ReadLine(std::string* line) {
    line->clear();
    for (;;) {
      const unsigned char* d = nullptr;
      const size_t k = Peek(&d, 1);
      if (k == 0) return false;
      Skip(1);
      if (*d == '\n') return true;
      // A line of exactly kMaxLine characters still passes; one more without a newline ends the
      // connection, which bounds the memory a client can claim.
      if (line->size() >= simwire::kMaxLine) return false;
      line->push_back(static_cast<char>(*d));
    }
  }

 private:
  int socket_;
  std::vector<unsigned char> buffer_;
  size_t start_ = 0;
  size_t end_ = 0;
};

bool SendAll(int socket, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
    const ssize_t k = ::send(socket, p, n, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

bool SendText(int socket, const std::string& text) { return SendAll(socket, text.data(), text.size()); }

bool Matches(const std::string& prefix, const std::string& command) {
  // An empty prefix means the fault is not set. Without that test it would match every command, as
  // compare over zero characters yields 0.
  return !prefix.empty() && (prefix == "*" || command.compare(0, prefix.size(), prefix) == 0);
}

class BootLoader {
 public:
  BootLoader(PhoneFarm& farm, std::shared_ptr<Phone> phone, int socket)
      : farm_(farm), phone_(std::move(phone)), socket_(socket), reader_(socket, 1 << 20) {}

  void Run() {
    unsigned char header[simwire::kFrameHeader];
    while (reader_.ReadExact(header, sizeof header)) {
      const uint32_t length = simwire::GetU32(header);
      // downloadLeft_ alone decides how a frame is read, so it must be exact: too high and the
      // next command would be stored as image data.
      if (downloadLeft_ > 0) {
        if (!TakeData(length)) return;
      } else if (!TakeCommand(length)) {
        return;
      }
    }
  }

 private:
  bool Reply(const std::string& text) {
    unsigned char header[simwire::kFrameHeader];
    simwire::PutU32(header, static_cast<uint32_t>(text.size()));
    return SendAll(socket_, header, sizeof header) && SendText(socket_, text);
  }

  // Bytes of a download; a frame may hold more than the download wants
  // only from a broken sender, whose surplus is dropped.
  bool TakeData(uint32_t length) {
    uint32_t left = length;
    while (left > 0) {
      if (pauseAt_ >= 0 && received_ >= static_cast<uint64_t>(pauseAt_) && !Pause()) return false;
      size_t most = left;
      if (pauseAt_ >= 0 && static_cast<uint64_t>(pauseAt_) - received_ < most)
        most = static_cast<size_t>(static_cast<uint64_t>(pauseAt_) - received_);
      const unsigned char* d = nullptr;
      const size_t k = reader_.Peek(&d, most);
      if (k == 0) return false;
      const uint64_t use = k < downloadLeft_ ? k : downloadLeft_;
      if (use) phone_->store.Append(d, use);
      reader_.Skip(k);
      left -= static_cast<uint32_t>(k);
      downloadLeft_ -= use;
      received_ += use;
      if (disconnectAt_ >= 0 && received_ >= static_cast<uint64_t>(disconnectAt_)) {
        farm_.Unplug(phone_);
        return false;
      }
    }
    if (downloadLeft_ == 0) {
      farm_.Count(phone_, &Phone::downloads);
      return Reply("OKAY");
    }
    return true;
  }

  // Takes no data for the fault's time, as a phone that hangs mid-download;
  // false when it was unplugged meanwhile.
  bool Pause() {
    char note[96];
    std::snprintf(note, sizeof note, "! paused at %llu bytes of download %d",
                  static_cast<unsigned long long>(received_), downloadIndex_);
    farm_.Log(phone_, note);
    pauseAt_ = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(pauseMs_);
    while (std::chrono::steady_clock::now() < until && farm_.IsPlugged(phone_))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return farm_.IsPlugged(phone_);
  }

  bool TakeCommand(uint32_t length) {
    // Tested before the string is allocated, because the length comes straight from the peer.
    if (length > kMaxCommand) return false;
    std::string command(length, '\0');
    if (!reader_.ReadExact(&command[0], length)) return false;
    // Logged before the faults act, so a command that is stalled or failed still shows up in the
    // log.
    farm_.Log(phone_, command);
    const Faults f = farm_.FaultsOf(phone_);
    if (f.stallMs > 0 && Matches(f.stallOn, command)) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(f.stallMs);
      // Sleeping in steps of 5 ms lets an unplug cut a long stall short.
      while (std::chrono::steady_clock::now() < until && farm_.IsPlugged(phone_))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (!farm_.IsPlugged(phone_)) return false;
    }
    // A stall can combine with one of these. Among them the first match wins: fail, then garbage,
    // then short.
    if (Matches(f.failOn, command)) return Reply("FAIL" + f.failText);
    if (Matches(f.garbageOn, command)) return Reply("\x01\x7fZQ#garbage");
    if (Matches(f.shortOn, command)) return Reply("OKA");
    return Dispatch(command, f);
  }

  bool Dispatch(const std::string& command, const Faults& f) {
    if (command.rfind("getvar:", 0) == 0) {
      const std::string var = command.substr(7);
      if (var == "imei") return Reply("OKAY" + phone_->imei);
      if (var == "serialno") return Reply("OKAY" + phone_->serial);
      if (var == "product") return Reply("OKAYsimphone");
      return Reply("FAILunknown variable");
    }
    if (command == "oem device-info") {
      if (!Reply("INFODevice unlocked: true")) return false;
      if (!phone_->memory.empty() && !Reply("INFO" + phone_->memory + ": true")) return false;
      return Reply("OKAY");
    }
    if (command.rfind("erase:", 0) == 0) {
      if (command == "erase:all") phone_->store.Erase();
      farm_.Count(phone_, &Phone::erases);
      return Reply("OKAY");
    }
    if (command.rfind("download:", 0) == 0) {
      const std::string hex = command.substr(9);
      char* end = nullptr;
      unsigned long long size = std::strtoull(hex.c_str(), &end, 16);
      if (hex.size() != 8 || *end) return Reply("FAILbad download size");
      if (size > kMaxDownload) return Reply("FAILdata too large");
      if (f.partialData >= 0 && size > static_cast<unsigned long long>(f.partialData))
        size = static_cast<unsigned long long>(f.partialData);
      phone_->store.BeginDownload();
      char data[16];
      std::snprintf(data, sizeof data, "DATA%08llx", size);
      if (!Reply(data)) return false;
      downloadLeft_ = size;
      received_ = 0;
      ++downloadIndex_;
      disconnectAt_ = f.disconnectOn == 0 || f.disconnectOn == downloadIndex_ ? f.disconnectAt : -1;
      pauseAt_ = f.pauseOn == 0 || f.pauseOn == downloadIndex_ ? f.pauseAt : -1;
      pauseMs_ = f.pauseMs;
      if (size == 0) {
        farm_.Count(phone_, &Phone::downloads);
        return Reply("OKAY");
      }
      return true;
    }
    if (command == "flash:raw") {
      if (!phone_->store.Commit()) return Reply("FAILno image downloaded");
      farm_.Count(phone_, &Phone::flashes);
      return Reply("OKAY");
    }
    if (command == "reboot") return Reply("OKAY");
    return Reply("FAILunknown command");
  }

  PhoneFarm& farm_;
  std::shared_ptr<Phone> phone_;
  int socket_;
  Reader reader_;
  uint64_t downloadLeft_ = 0;
  uint64_t received_ = 0;
  int64_t disconnectAt_ = -1;
  int64_t pauseAt_ = -1;
  uint32_t pauseMs_ = 0;
  int downloadIndex_ = 0;  // download commands of this session, from 1
};

}  // namespace

void ServeConnection(PhoneFarm& farm, int socket) {
  // This reader serves the first line only. Bytes it has buffered beyond that line do not reach
  // BootLoader's own reader, so a client must wait for the OK line before sending frames.
  Reader reader(socket, 4096);
  std::string line;
  if (reader.ReadLine(&line)) {
    if (line == "LIST") {
      std::string out;
      for (const std::string& name : farm.PluggedNames()) out += "IF " + name + "\n";
      SendText(socket, out + "END\n");
    } else if (line.rfind("OPEN ", 0) == 0) {
      int endpoints = 0;
      std::shared_ptr<Phone> phone = farm.Attach(line.substr(5), socket, &endpoints);
      if (!phone) {
        SendText(socket, "ERR 1167\n");
      } else {
        char ok[512];
        // Vendor and product ids are in hex, the endpoint count in decimal; it is the value Attach
        // reported, so an endpoints fault set later shows only at the next open.
        std::snprintf(ok, sizeof ok, "OK %04x %04x 0 0 0 255 66 3 %d %s\n", phone->vid, phone->pid, endpoints,
                      phone->serial.c_str());
        if (SendText(socket, ok)) BootLoader(farm, phone, socket).Run();
        farm.Detach(phone, socket);
      }
    }
  }
  ::close(socket);
}

}  // namespace phonesim
