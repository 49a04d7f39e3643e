/*
 * Runs ScanInterfaces against the fake USB library and checks which interfaces get a slot, how a
 * vanished phone is dropped and when its handles are closed. A test adds phones, scans one or more
 * times, and compares the slots, cells, posted messages and live handle count. The scan does not
 * fill cells, so tests that look at cell states call FillCells after the first scan. Worker marks
 * are set by hand, without a real thread, to hold a slot back from being released.
 */
#include "UsbFixture.h"

#include <string>

using station::CellState;
using station::IsSlotGone;
using station::IsSlotOpen;
using station::PortCells;
using station::PortSlots;
using station::ScanInterfaces;

namespace {

int g_hookCalls = 0;
// Numbers just the named slots that are still at 0, slot i becoming 100 + i, so slot 1 gets 101. A
// slot numbered by an earlier scan keeps its number.
void CountingHook(station::PortSlot* slots, int count) {
  ++g_hookCalls;
  for (int i = 0; i < count; ++i)
    if (slots[i].name && slots[i].portNumber == 0) slots[i].portNumber = 100 + i;
}

class ScanTest : public UsbFixture {
 protected:
  void SetUp() override {
    UsbFixture::SetUp();
    g_hookCalls = 0;
    station::SetAssignPortNumbersHook(CountingHook);
  }
  void Scan() { ScanInterfaces(station::AcceptAnyInterface); }
  // Counts slots by their name, so a gone slot that its worker still holds counts as well.
  int OpenSlots() {
    int n = 0;
    for (int i = 0; i < station::kSlotCount; ++i) n += PortSlots()[i].name ? 1 : 0;
    return n;
  }
  // The window's part of a tick: fill the cells of open slots.
  void FillCells() {
    // A cell that is already in use is skipped, so calling this again does not reset a state such
    // as DOWNLOAD.
    for (int i = 0; i < station::kSlotCount; ++i)
      if (IsSlotOpen(i) && CellState(i) == station::kCellEmpty) station::CellFill(i, PortSlots()[i].portNumber);
  }
};

TEST_F(ScanTest, NewInterfacesFillSlotsInOrderAndAreNumbered) {
  fakeadb::AddPhone("A");
  fakeadb::AddPhone("B");
  fakeadb::AddPhone("C");
  Scan();
  ASSERT_EQ(OpenSlots(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::string(PortSlots()[i].name), Phone(i).name);
    EXPECT_NE(PortSlots()[i].readEndpoint, nullptr);
    EXPECT_NE(PortSlots()[i].writeEndpoint, nullptr);
    EXPECT_EQ(PortSlots()[i].portNumber, 100 + i);
  }
  // The hook gets the whole slot array, so one call serves the three new phones.
  EXPECT_EQ(g_hookCalls, 1);
}

TEST_F(ScanTest, AnOpenInterfaceIsNotOpenedAgain) {
  fakeadb::AddPhone("A");
  Scan();
  const int createsAfterOpen = Phone(0).creates;
  Scan();
  Scan();
  EXPECT_EQ(OpenSlots(), 1);
  // Later scans only probe it (one open each), never open it into a slot.
  EXPECT_EQ(Phone(0).creates, createsAfterOpen + 2);
  EXPECT_EQ(g_hookCalls, 1) << "nothing new was taken";
}

TEST_F(ScanTest, WrongEndpointCountsAreOpenedRejectedAndClosed) {
  // The two unsuitable interfaces come before the good one, so TWO lands in slot 0 only if a
  // rejected interface gives its slot back.
  fakeadb::AddPhone("ONE", 1);
  fakeadb::AddPhone("THREE", 3);
  fakeadb::AddPhone("TWO", 2);
  Scan();
  EXPECT_EQ(Phone(0).creates, 1);
  EXPECT_EQ(Phone(1).creates, 1);
  ASSERT_EQ(OpenSlots(), 1);
  EXPECT_EQ(std::string(PortSlots()[0].name), Phone(2).name) << "the rejected ones left their slot free";
  EXPECT_EQ(fakeadb::State().liveHandles, 3) << "only the taken interface and its endpoints stay open";
}

TEST_F(ScanTest, SeventeenthInterfaceIsLeftAlone) {
  // P0 to P15 fill the 16 slots. P16 sits at index 16, and its creates count of 0 shows that it
  // was not even probed.
  for (int i = 0; i < 17; ++i) fakeadb::AddPhone("P" + std::to_string(i));
  Scan();
  EXPECT_EQ(OpenSlots(), 16);
  EXPECT_EQ(Phone(16).creates, 0);
  EXPECT_TRUE(debug.empty());
}

TEST_F(ScanTest, TwoVanishedPhonesAreDroppedOnTwoTicksLowerSlotFirst) {
  for (int i = 0; i < 4; ++i) fakeadb::AddPhone("P" + std::to_string(i));
  Scan();
  FillCells();
  // Drops what the first scan and the filling recorded, so the comparisons below see the removals
  // alone.
  sink.Take();
  debug.clear();
  // Slot 3's phone is marked absent before slot 1's, yet slot 1 must go first: the order comes
  // from the slot index.
  Phone(3).present = false;
  Phone(1).present = false;

  Scan();
  EXPECT_EQ(PortSlots()[1].name, nullptr);
  EXPECT_NE(PortSlots()[3].name, nullptr);
  EXPECT_EQ(CellState(1), station::kCellEmpty);
  EXPECT_EQ(PortCells()[1].port, -1);
  EXPECT_EQ(CellState(3), station::kCellReady);
  // The removal posts the repaint message (sent is false) rather than sending it, with the slot
  // index in lParam.
  EXPECT_EQ(sink.Take(), (std::vector<RecordedMessage>{{false, WM_USER + 21, 0, 1}}));
  ASSERT_EQ(debug.size(), 1u);
  // rfind with position 0 matches at the start of the line only. The handle value that follows
  // differs between runs and is not compared.
  EXPECT_EQ(debug[0].rfind("\nClose USB port is 101, interface name is " + Phone(1).name + ", Show pos is 1, Close handle is ", 0), 0u);
  EXPECT_EQ(debug[0].back(), '\n');

  Scan();
  EXPECT_EQ(PortSlots()[3].name, nullptr);
  EXPECT_EQ(CellState(3), station::kCellEmpty);
  EXPECT_EQ(sink.Take(), (std::vector<RecordedMessage>{{false, WM_USER + 21, 0, 3}}));
  EXPECT_EQ(OpenSlots(), 2);
}

TEST_F(ScanTest, FailedEnumerationChangesNothing) {
  fakeadb::AddPhone("A");
  fakeadb::AddPhone("B");
  Scan();
  FillCells();
  sink.Take();
  Phone(0).present = false;
  fakeadb::AddPhone("C");
  // With the enumeration failing, a phone's absence proves nothing: A must keep its slot and cell,
  // and C must not be opened.
  fakeadb::State().enumFails = true;
  Scan();
  EXPECT_EQ(OpenSlots(), 2);
  EXPECT_NE(PortSlots()[0].name, nullptr);
  EXPECT_EQ(CellState(0), station::kCellReady);
  EXPECT_TRUE(sink.Take().empty());
  fakeadb::State().enumFails = false;
  Scan();
  EXPECT_EQ(CellState(0), station::kCellEmpty);
  ASSERT_NE(PortSlots()[0].name, nullptr);
  EXPECT_EQ(std::string(PortSlots()[0].name), Phone(2).name) << "dropped, then the new phone took the slot";
}

TEST_F(ScanTest, GoneSlotIsKeptUntilItsWorkerHasEnded) {
  fakeadb::AddPhone("A");
  Scan();
  FillCells();
  // Stands for a running worker thread. This mark is what makes the next scan keep the handles and
  // name instead of closing them.
  station::MarkSlotWorkerStarted(0);
  ASSERT_TRUE(station::CellSetState(0, station::kCellDownload));
  Phone(0).present = false;

  Scan();
  // The cell is empty at once, but the worker still has its handles and name.
  EXPECT_EQ(CellState(0), station::kCellEmpty);
  EXPECT_TRUE(IsSlotGone(0));
  EXPECT_FALSE(IsSlotOpen(0)) << "no new worker may start on it";
  EXPECT_NE(PortSlots()[0].name, nullptr);
  EXPECT_NE(PortSlots()[0].writeEndpoint, nullptr);

  // The stale worker's late FAIL does not land in the reset cell.
  EXPECT_FALSE(station::CellSetState(0, station::kCellFail));
  EXPECT_EQ(CellState(0), station::kCellEmpty);

  // The phone comes back while the old worker still runs: not reopened.
  Phone(0).present = true;
  const int creates = Phone(0).creates;
  Scan();
  EXPECT_EQ(Phone(0).creates, creates) << "neither probed nor reopened while the old slot holds its name";
  EXPECT_TRUE(IsSlotGone(0));

  // Clearing the mark lets the next scan release the old slot, which also frees the name for the
  // returned phone.
  station::MarkSlotWorkerEnded(0);
  Scan();
  // Released, then opened again as a new phone in the same scan.
  EXPECT_FALSE(IsSlotGone(0));
  EXPECT_TRUE(IsSlotOpen(0));
  EXPECT_EQ(OpenSlots(), 1);
}

TEST_F(ScanTest, VanishedPhoneWithoutWorkerIsClosedAtOnce) {
  fakeadb::AddPhone("A");
  Scan();
  Phone(0).present = false;
  Scan();
  EXPECT_EQ(PortSlots()[0].name, nullptr);
  EXPECT_FALSE(IsSlotGone(0));
  EXPECT_EQ(fakeadb::State().liveHandles, 0);
}

TEST_F(ScanTest, CloseAllSlotsClosesEveryHandle) {
  for (int i = 0; i < 5; ++i) fakeadb::AddPhone("P" + std::to_string(i));
  Scan();
  // Five phones with three handles each: the interface, its read endpoint and its write endpoint.
  EXPECT_EQ(fakeadb::State().liveHandles, 15);
  station::CloseAllSlots();
  EXPECT_EQ(fakeadb::State().liveHandles, 0);
  EXPECT_EQ(OpenSlots(), 0);
}

TEST_F(ScanTest, NoHookMeansNumbersStayZero) {
  // Takes away the hook that SetUp installed, so nothing numbers the new slot.
  station::SetAssignPortNumbersHook(nullptr);
  fakeadb::AddPhone("A");
  Scan();
  EXPECT_EQ(PortSlots()[0].portNumber, 0);
}

// Does its own binding, so it uses no fixture. The resolver returns null for one name and passes
// the others on to the fake library.
TEST(AdbBinding, AMissingNameLeavesTheTableUnbound) {
  EXPECT_FALSE(station::BindAdbApi([](const char* name) -> void* {
    return std::string(name) == "AdbCloseHandle" ? nullptr : fakeadb::Resolve(name);
  }));
  // Looks at another entry than the missing one, so a table left half filled would fail here.
  EXPECT_EQ(station::Adb().AdbEnumInterfaces, nullptr);
  // Scanning with an unbound table does nothing.
  station::ScanInterfaces(station::AcceptAnyInterface);
  EXPECT_TRUE(station::BindAdbApi(fakeadb::Resolve));
  EXPECT_NE(station::Adb().AdbCloseHandle, nullptr);
  station::ClearAdbApi();
}

}  // namespace
