// The stand-in library against a canned simulator on 127.0.0.1: a bulk-in
// frame larger than the library's own receive buffer still comes whole to
// a reader whose buffer holds it; a line longer than the wire allows is
// refused however it arrives.
#include "AdbLoopClient.h"
#include "LoopbackServer.h"
#include "SimWire.h"

#include <gtest/gtest.h>


#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Reads each connection's line, sends `reply`, and waits for the client to
// close.
class CannedSimulator {
 public:
  explicit CannedSimulator(std::string reply)
      : reply_(std::move(reply)), server_([this](int c) {
          fuzzsupport::ReceiveThrough(c, "\n", simwire::kMaxLine + 1);
          fuzzsupport::SendAll(c, reply_.data(), reply_.size());
          fuzzsupport::FinishAndDrain(c);
        }) {}
  std::string address() const { return server_.address(); }

 private:
  std::string reply_;
  fuzzsupport::LoopbackServer server_;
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
