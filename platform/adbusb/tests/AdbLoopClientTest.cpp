// The stand-in library against a canned simulator on 127.0.0.1: a bulk-in
// frame larger than the library's own receive buffer still comes whole to
// a reader whose buffer holds it; a line longer than the wire allows is
// refused however it arrives.
#include "AdbLoopClient.h"
#include "SimWire.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Accepts one connection, reads its line, sends `reply`, and waits for the
// client to close.
class CannedSimulator {
 public:
  explicit CannedSimulator(std::string reply) : reply_(std::move(reply)) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 1);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    address_ = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    thread_ = std::thread([this] {
      const int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char ch;
      while (recv(c, &ch, 1, 0) == 1 && ch != '\n') {
      }
      send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
      while (recv(c, &ch, 1, 0) == 1) {
      }
      close(c);
    });
  }
  ~CannedSimulator() {
    thread_.join();
    close(fd_);
  }
  const std::string& address() const { return address_; }

 private:
  std::string reply_;
  std::string address_;
  int fd_ = -1;
  std::thread thread_;
};

template <typename F>
F Bound(const char* name) {
  return reinterpret_cast<F>(AdbLoopResolve(name));
}

TEST(AdbLoopClient, FrameLargerThanTheReceiveBufferComesWhole) {
  const std::string payload(300000, 'p');
  unsigned char head[4];
  simwire::PutU32(head, static_cast<uint32_t>(payload.size()));
  CannedSimulator sim("OK 2b4c 1e0a 0 0 0 255 66 3 2 SIM0001\n" + std::string(reinterpret_cast<char*>(head), 4) +
                      payload);
  setenv(simwire::kAddressVariable, sim.address().c_str(), 1);

  const char name[] = "\\\\?\\usb#vid_2b4c&pid_1e0a#SIM0001#{f72fe0d4-cbcb-407d-8814-9ed673d0dd6b}";
  std::vector<AdbWideChar> wide(name, name + sizeof name);
  ADBAPIHANDLE h = Bound<PFN_AdbCreateInterfaceByName>("AdbCreateInterfaceByName")(wide.data());
  ASSERT_NE(h, nullptr);
  ADBAPIHANDLE r = Bound<PFN_AdbOpenDefaultBulkReadEndpoint>("AdbOpenDefaultBulkReadEndpoint")(
      h, AdbOpenAccessTypeReadWrite, AdbOpenSharingModeReadWrite);
  std::vector<unsigned char> buffer(payload.size());
  uint32_t got = 0;
  EXPECT_TRUE(Bound<PFN_AdbReadEndpointSync>("AdbReadEndpointSync")(r, buffer.data(),
                                                                   static_cast<uint32_t>(buffer.size()), &got, 5000));
  EXPECT_EQ(got, payload.size());
  EXPECT_TRUE(std::string(buffer.begin(), buffer.begin() + got) == payload) << "the frame's bytes";
  auto closeHandle = Bound<PFN_AdbCloseHandle>("AdbCloseHandle");
  closeHandle(r);
  closeHandle(h);
  unsetenv(simwire::kAddressVariable);
}

TEST(AdbLoopClient, LineLongerThanTheWireAllowsIsRefused) {
  CannedSimulator sim("IF " + std::string(simwire::kMaxLine + 1, 'n') + "\nEND\n");
  setenv(simwire::kAddressVariable, sim.address().c_str(), 1);
  const AdbGuid android = ADB_ANDROID_USB_CLASS_ID_INIT;
  EXPECT_EQ(Bound<PFN_AdbEnumInterfaces>("AdbEnumInterfaces")(android, true, true, true), nullptr);
  unsetenv(simwire::kAddressVariable);
}

}  // namespace
