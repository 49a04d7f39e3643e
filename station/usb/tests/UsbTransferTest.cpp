#include "AdbUsbErrors.h"
#include "UsbFixture.h"
#include "UsbTransfer.h"

#include <cerrno>
#include <string>

using station::PortSlots;
using station::ScanInterfaces;
using station::UsbRead;
using station::UsbWrite;

namespace {

class UsbTransferTest : public UsbFixture {
 protected:
  void SetUp() override {
    UsbFixture::SetUp();
    fakeadb::AddPhone("SER0");
    ScanInterfaces(station::AcceptAnyInterface);
    slot = &PortSlots()[0];
    ASSERT_NE(slot->name, nullptr);
    // No number hook is installed here, so the port is set by hand; the debug lines compared below
    // contain this 7.
    slot->portNumber = 7;
    sink.Take();
  }
  station::PortSlot* slot = nullptr;
};

TEST_F(UsbTransferTest, DataIsCutIntoPiecesWithOneProgressMessageEach) {
  std::string data(10000, 'x');
  // A varying pattern, so bytes lost or shifted inside a piece show when the written data is
  // compared.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  EXPECT_EQ(UsbWrite(slot, 5, data.data(), 10000, 0), 10000);
  EXPECT_EQ(Phone(0).writePieces, (std::vector<uint32_t>{4096, 4096, 1808}));
  EXPECT_EQ(Phone(0).written, data);
  // One timeout from the whole length, used for every piece.
  EXPECT_EQ(Phone(0).writeTimeouts, (std::vector<uint32_t>{80500, 80500, 80500}));
  const UINT progress = WM_USER + 22;
  // Progress is sent, not posted: wParam is the slot index passed to UsbWrite and lParam the size
  // of that piece, not a running total.
  EXPECT_EQ(sink.Take(), (std::vector<RecordedMessage>{
                             {true, progress, 5, 4096}, {true, progress, 5, 4096}, {true, progress, 5, 1808}}));
}

TEST_F(UsbTransferTest, CommandSendsNoProgress) {
  std::string data(10000, 'c');
  // The last argument 1 marks a command: the same three pieces go out, but without messages.
  EXPECT_EQ(UsbWrite(slot, 5, data.data(), 10000, 1), 10000);
  EXPECT_EQ(Phone(0).writePieces.size(), 3u);
  EXPECT_TRUE(sink.Take().empty());
}

TEST_F(UsbTransferTest, RefusedArguments) {
  EXPECT_EQ(UsbWrite(nullptr, 0, "abc", 3, 1), -1);
  EXPECT_EQ(adbusb::LastError(), static_cast<uint32_t>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(debug, (std::vector<std::string>{"\nHandle is NULL================================="}));
  // Zero and negative lengths are refused before the library is called, as the empty writePieces
  // shows.
  EXPECT_EQ(UsbWrite(slot, 0, "abc", 0, 1), -1);
  EXPECT_EQ(UsbWrite(slot, 0, "abc", -4, 1), -1);
  EXPECT_TRUE(Phone(0).writePieces.empty());
  char buf[8];
  EXPECT_EQ(UsbRead(nullptr, buf, 8), -1);
  EXPECT_EQ(adbusb::LastError(), static_cast<uint32_t>(ERROR_INVALID_HANDLE));
}

TEST_F(UsbTransferTest, FailedPieceEndsTheWriteWithOneDebugLine) {
  // Index 1 is the second piece: the first 4096 bytes go, the second call fails with error 31, and
  // the last 1808 bytes are not tried.
  Phone(0).failWriteAt = 1;
  std::string data(10000, 'd');
  EXPECT_EQ(UsbWrite(slot, 3, data.data(), 10000, 0), -1);
  EXPECT_EQ(errno, static_cast<int>(ERROR_GEN_FAILURE));
  EXPECT_EQ(Phone(0).writePieces.size(), 2u);
  EXPECT_EQ(sink.Take().size(), 1u);  // only the piece that went
  ASSERT_EQ(debug.size(), 1u);
  // The debug line prints the handle cut to an int, so the expected text uses the same casts.
  const std::string expected = "\nFailed USB port is 7, interface name is " + Phone(0).name + ", handle is " +
                               std::to_string(static_cast<int>(reinterpret_cast<intptr_t>(slot->interfaceHandle))) +
                               ", Error code is 31";
  EXPECT_EQ(debug[0], expected);
  EXPECT_NE(slot->name, nullptr) << "the slot stays as it was";
}

TEST_F(UsbTransferTest, SuccessWithZeroBytesCountsAsFailure) {
  // A write loop that trusted the success result alone would make no headway here and repeat the
  // piece forever.
  Phone(0).writeZero = true;
  std::string data(5000, 'z');
  EXPECT_EQ(UsbWrite(slot, 0, data.data(), 5000, 0), -1);
  EXPECT_EQ(Phone(0).writePieces.size(), 1u) << "no second try of a piece that moved nothing";
  EXPECT_EQ(errno, static_cast<int>(ERROR_WRITE_FAULT));
  EXPECT_TRUE(sink.Take().empty());
}

TEST_F(UsbTransferTest, ReplyAfterSeveralTimeoutsArrives) {
  // Five seconds of 1012 ms reads time out before the reply comes.
  Phone(0).reads.push_back({"OKAY", 5, 0});
  // One byte more than is asked for, and zero-filled, so EXPECT_STREQ finds a terminator after the
  // reply.
  char buf[65] = {};
  EXPECT_EQ(UsbRead(slot, buf, 64), 4);
  EXPECT_STREQ(buf, "OKAY");
  // Five reads that time out plus the one that delivers make six calls.
  EXPECT_EQ(Phone(0).readTimeouts, std::vector<uint32_t>(6, 1012));
  EXPECT_TRUE(debug.empty()) << "timeouts are retried silently";
}

TEST_F(UsbTransferTest, OtherReadErrorFailsWithDebugLine) {
  Phone(0).reads.push_back({"", 0, 1167});
  char buf[65];
  EXPECT_EQ(UsbRead(slot, buf, 64), -1);
  EXPECT_EQ(errno, 1167);
  ASSERT_EQ(debug.size(), 1u);
  EXPECT_EQ(debug[0].rfind("\nRead Failed USB port is 7, interface name is " + Phone(0).name + ", handle is ", 0),
            0u);
  EXPECT_NE(debug[0].find(", Error code is 1167"), std::string::npos);
}

// Teardown's stop request: a write ends before its next piece and a read
// stops waiting at its next timeout, each as a failure.
TEST_F(UsbTransferTest, StopRequestEndsTransfersAtTheNextPiece) {
  Phone(0).onWrite = [](fakeadb::Interface&, const std::string&) { station::RequestWorkersStop(); };
  std::string data(10000, 's');
  EXPECT_EQ(UsbWrite(slot, 2, data.data(), 10000, 0), -1);
  EXPECT_EQ(Phone(0).writePieces.size(), 1u);
  EXPECT_EQ(errno, static_cast<int>(ERROR_OPERATION_ABORTED));
  EXPECT_EQ(sink.Take().size(), 1u) << "only the piece that went";
  EXPECT_EQ(UsbWrite(slot, 2, "getvar:x", 8, 1), -1) << "no command either";
  EXPECT_EQ(Phone(0).writePieces.size(), 1u);

  Phone(0).reads.push_back({"OKAY", 5, 0});
  char buf[65] = {};
  EXPECT_EQ(UsbRead(slot, buf, 64), -1);
  EXPECT_EQ(Phone(0).readTimeouts.size(), 1u) << "no wait after the first timeout";
  EXPECT_EQ(errno, static_cast<int>(ERROR_OPERATION_ABORTED));
}

TEST_F(UsbTransferTest, ReadAsksForAtMost4096Bytes) {
  // Both the scripted transfer and the buffer are larger than 4096, so neither of them explains
  // the result.
  Phone(0).reads.push_back({std::string(5000, 'r'), 0, 0});
  std::string buf(8192, '\0');
  EXPECT_EQ(UsbRead(slot, &buf[0], 8192), 4096);
}

}  // namespace
