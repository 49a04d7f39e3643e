/*
 * Checks how phones get their port numbers: on a listed hub, 16 plus the port counts of the hubs
 * listed before it plus the phone's own port; on another hub, the plain port. The fixture installs
 * a FakeDeviceTree with SetDeviceTree, and the tests build hubs and phones in it. EnumGenericHubs
 * must run before AssignPortNumbers, since the numbering takes its bases from the hub table; the
 * results come back through the slots' pointers. Tests that install trees of their own put the
 * fixture's back before they end.
 */
#include "HubPorts.h"

#include "Diagnostics.h"
#include "FakeDeviceTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using station::test::FakeDeviceTree;

namespace station {
namespace {

// Hub ids with upper-case letters make the lower-casing of the hub path visible. The two hubs
// share vendor and product and differ only in the last part.
constexpr char kRootHub[] = "USB\\ROOT_HUB30\\4&2A1B3C&0&0";
constexpr char kHubA[] = "USB\\VID_05E3&PID_0608\\5&AAAA&0&1";
constexpr char kHubB[] = "USB\\VID_05E3&PID_0608\\5&BBBB&0&2";

// Each test gets a new tree, but the installed tree pointer and the debug hook, which captures
// this, outlive a test unless TearDown resets them.
class HubNumbering : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDeviceTree(&tree);
    SetDebugOutHook([this](const std::string& line) { debug.push_back(line); });
    // The root hub's description is not the listed one, so it takes no table entry and its phones
    // keep plain port numbers.
    root = tree.AddHub(kRootHub, "USB Root Hub (USB 3.0)", 8);
  }
  void TearDown() override {
    SetDeviceTree(nullptr);
    SetDebugOutHook(nullptr);
    // Hub handles and device sets must all be given back by the end of a test, on failure paths
    // too.
    EXPECT_EQ(tree.openHandles, 0);
    EXPECT_EQ(tree.openSets, 0);
  }

  // A phone whose instance id is `serial` under the bootloader's ids.
  DWORD Phone(const std::string& serial, DWORD hub, int port) {
    const std::string id = "USB\\VID_18D1&PID_D00D\\" + serial;
    // The serial makes the driver key unique. A phone's port is found by comparing its key with
    // the keys reported on the hub's ports, so two equal keys would be ambiguous.
    const DWORD inst = tree.AddPhone(id, hub, port, "{36fc9e60-c465-11cf-8056-444553540000}\\" + serial);
    // Names are kept in the order of the Phone calls, and the numbers returned by Number follow
    // the same order.
    names.push_back(FakeDeviceTree::InterfaceName(id));
    return inst;
  }

  // Lists the hubs, then numbers one open slot per phone added; returns
  // the slots' numbers.
  std::vector<int> Number() {
    hubCount = EnumGenericHubs();
    // Sized once and not grown afterwards, because the slots hold pointers to its elements.
    std::vector<int> ports(names.size(), 0);
    std::vector<HubSlotView> slots;
    for (size_t i = 0; i < names.size(); ++i) {
      // Handles start at 0x40, so the first slot's handle appears as 64 in the debug text.
      slots.push_back(HubSlotView{true, names[i].c_str(), 0x40 + i, &ports[i]});
    }
    AssignPortNumbers(slots.data(), static_cast<int>(slots.size()));
    return ports;
  }

  FakeDeviceTree tree;
  DWORD root = 0;
  std::vector<std::string> names;
  std::vector<std::string> debug;
  // Stays at -1 until the hubs are listed, which tells "not listed yet" from "no hubs found".
  int hubCount = -1;
};

TEST_F(HubNumbering, RootHubPortsCountFromOne) {
  Phone("R3", root, 3);
  EXPECT_EQ(Number(), std::vector<int>{3});
  EXPECT_EQ(hubCount, 0);
}

TEST_F(HubNumbering, ListedHubsCountFromSeventeenInListOrder) {
  const DWORD a = tree.AddHub(kHubA, "Generic USB Hub", 4, root);
  const DWORD b = tree.AddHub(kHubB, "Generic USB Hub", 7, root);
  Phone("A2", a, 2);
  Phone("B1", b, 1);
  Phone("B7", b, 7);
  Phone("R3", root, 3);
  // Hub A's base is 16, so port 2 gives 18. Hub B starts after A's four ports at 20, so ports 1
  // and 7 give 21 and 27. The root hub's phone stays at 3.
  EXPECT_EQ(Number(), (std::vector<int>{18, 21, 27, 3}));
  ASSERT_EQ(hubCount, 2);
  EXPECT_STREQ(HubTable()[0].instanceId, kHubA);  // as read, not lower-cased
  EXPECT_EQ(HubTable()[0].portCount, 4);
  EXPECT_STREQ(HubTable()[1].instanceId, kHubB);
  EXPECT_EQ(HubTable()[1].portCount, 7);
  EXPECT_EQ(HubTable()[2].portCount, 0);
  // The hub path: "\\?\", the id lower-cased with '#' for '\', "#", the
  // hub interface class lower-cased.
  ASSERT_FALSE(tree.openedPaths.empty());
  EXPECT_EQ(tree.openedPaths[0], "\\\\?\\usb#vid_05e3&pid_0608#5&aaaa&0&1#{f18a0e88-c30c-11d0-8815-00a0c906bed8}");
}

TEST_F(HubNumbering, DebugLinesOfANumberedPort) {
  const DWORD a = tree.AddHub(kHubA, "Generic USB Hub", 4, root);
  Phone("A2", a, 2);
  Number();
  // The first line holds the port on the hub, 2, the second the final number, 16 + 2 = 18.
  const std::vector<std::string> expected = {
      "\nnew port is 2", "\nNew open USB port is 18, interface name is " + names[0] + ", new handle is 64=============="};
  EXPECT_EQ(debug, expected);
}

// A difference in case, a space at either end, a longer word or a text in another language keeps a
// hub off the list; its phone then gets the plain port 2.
TEST_F(HubNumbering, OnlyTheExactDescriptionIsListed) {
  const char* variants[] = {"generic USB Hub", "Generic USB Hub ", "Generic USB Hubs", "Generic usb hub",
                            " Generic USB Hub", "\xCD\xA8\xD3\xC3 USB \xBC\xAF\xCF\xDF\xC6\xF7"};
  for (const char* description : variants) {
    SCOPED_TRACE(description);
    FakeDeviceTree fresh;
    SetDeviceTree(&fresh);
    const DWORD r = fresh.AddHub(kRootHub, "USB Root Hub", 4);
    const DWORD h = fresh.AddHub(kHubA, description, 4, r);
    const std::string id = "USB\\VID_18D1&PID_D00D\\X";
    fresh.AddPhone(id, h, 2, "key-x");
    EXPECT_EQ(EnumGenericHubs(), 0);
    int port = 0;
    const std::string name = FakeDeviceTree::InterfaceName(id);
    HubSlotView slot{true, name.c_str(), 1, &port};
    AssignPortNumbers(&slot, 1);
    EXPECT_EQ(port, 2);
  }
  // The last tree of the loop no longer exists here, so the installed pointer must be moved off
  // it.
  SetDeviceTree(&tree);
}

TEST_F(HubNumbering, SeventeenthHubIsNotListed) {
  std::vector<DWORD> hubs;
  for (int i = 0; i < 17; ++i) {
    const std::string id = "USB\\VID_05E3&PID_0608\\5&H" + std::to_string(i) + "&0&1";
    hubs.push_back(tree.AddHub(id, "Generic USB Hub", 2, root));
  }
  Phone("H15", hubs[15], 1);
  Phone("H16", hubs[16], 1);
  // Index 15 is the sixteenth hub and the last to be listed: fifteen hubs of two ports come before
  // it, giving 47. The seventeenth has no entry, so its phone keeps port 1.
  EXPECT_EQ(Number(), (std::vector<int>{16 + 15 * 2 + 1, 1}));
  EXPECT_EQ(hubCount, 16);
}

// Hubs with zero ports, unreadable node information or a failing open are skipped without using up
// port numbers, so the hub added last is entry 0 and its port 1 becomes 17.
TEST_F(HubNumbering, HubsWithoutReadablePortsTakeNoEntry) {
  const DWORD none = tree.AddHub("USB\\VID_05E3&PID_0608\\5&NONE", "Generic USB Hub", 0, root);
  const DWORD unreadable = tree.AddHub("USB\\VID_05E3&PID_0608\\5&BAD", "Generic USB Hub", -1, root);
  // The port count stays unreadable, but the phone placed on port 2 below still needs a port
  // record.
  tree.Device(unreadable).ports.resize(4);
  const DWORD closed = tree.AddHub("USB\\VID_05E3&PID_0608\\5&SHUT", "Generic USB Hub", 4, root);
  tree.Device(closed).openFails = true;
  const DWORD a = tree.AddHub(kHubA, "Generic USB Hub", 4, root);
  (void)none;
  Phone("A1", a, 1);
  Phone("U2", unreadable, 2);
  EXPECT_EQ(Number(), (std::vector<int>{17, 0}));  // the unreadable hub's phone cannot be placed
  EXPECT_EQ(hubCount, 1);
  EXPECT_STREQ(HubTable()[0].instanceId, kHubA);
  EXPECT_EQ(HubTable()[1].instanceId[0], '\0');
  EXPECT_EQ(GetHubPortCount("USB\\VID_05E3&PID_0608\\5&NONE"), 0);
  EXPECT_EQ(GetHubPortCount("NOBACKSLASH"), 0);
}

TEST_F(HubNumbering, DriverKeyThatMatchesNoConnectedPortLeavesZero) {
  const DWORD a = tree.AddHub(kHubA, "Generic USB Hub", 4, root);
  const DWORD p = Phone("A2", a, 2);
  // Changed only on the phone, after the port recorded the first key, so no port reports the new
  // one.
  tree.Device(p).driverKey = "{36fc9e60-c465-11cf-8056-444553540000}\\0099";
  const DWORD q = Phone("A3", a, 3);
  // The vector counts from zero, so index 2 is port 3.
  tree.Device(a).ports[2].connected = false;  // reported, but not connected
  (void)q;
  Phone("A4", a, 4);
  // A phone that cannot be placed does not stop the next one: port 4 still becomes 16 + 4 = 20.
  EXPECT_EQ(Number(), (std::vector<int>{0, 0, 20}));
}

// Only the direct parent counts. The inner hub is not listed, so its phone gets plain 2 although
// the hub above it is listed.
TEST_F(HubNumbering, PhoneBehindAHubBehindAListedHubTakesItsOwnParentsBase) {
  const DWORD a = tree.AddHub(kHubA, "Generic USB Hub", 4, root);
  const DWORD inner = tree.AddHub("USB\\VID_2109&PID_2812\\6&INNER", "USB 2.0 Hub", 4, a);
  tree.Device(a).ports[2] = {true, true, "inner-hub-key"};
  Phone("I2", inner, 2);
  Phone("A1", a, 1);
  EXPECT_EQ(Number(), (std::vector<int>{2, 17}));
}

TEST_F(HubNumbering, HubBehindAListedHubThatIsListedItselfCountsAfterIt) {
  const DWORD a = tree.AddHub(kHubA, "Generic USB Hub", 4, root);
  const DWORD inner = tree.AddHub("USB\\VID_05E3&PID_0608\\6&INNER", "Generic USB Hub", 4, a);
  tree.Device(a).ports[2] = {true, true, "inner-hub-key"};
  Phone("I2", inner, 2);
  // The base follows the list order, not the depth in the tree: the inner hub starts after the
  // four ports of the hub before it, so port 2 becomes 22.
  EXPECT_EQ(Number(), std::vector<int>{16 + 4 + 2});
}

TEST_F(HubNumbering, ParentIsMatchedByItsWholeIdIgnoringCase) {
  // A listed hub whose id begins with the parent's id is another hub.
  tree.AddHub("USB\\VID_05E3&PID_0608\\5&1234&0&12", "Generic USB Hub", 4, root);
  // Its description keeps this hub off the list. A prefix comparison would take it for the listed
  // hub ending in 12 and give 18 instead of 2.
  const DWORD shortId = tree.AddHub("USB\\VID_05E3&PID_0608\\5&1234&0&1", "USB Hub", 4, root);
  Phone("S2", shortId, 2);
  // The configuration manager may spell an id in another case than the
  // setup class list does.
  const DWORD b = tree.AddHub(kHubB, "Generic USB Hub", 7, root);
  Phone("B1", b, 1);
  tree.Device(b).instanceId = "usb\\vid_05e3&pid_0608\\5&bbbb&0&2";
  hubCount = EnumGenericHubs();  // listed under the first spelling
  // The table now holds the lower-case spelling while the parent lookup reports the upper-case
  // one, so only a comparison that ignores case finds the base of 20.
  tree.Device(b).instanceId = kHubB;
  ASSERT_EQ(hubCount, 2);
  std::vector<int> ports(2, 0);
  HubSlotView slots[] = {{true, names[0].c_str(), 1, &ports[0]}, {true, names[1].c_str(), 2, &ports[1]}};
  AssignPortNumbers(slots, 2);
  EXPECT_EQ(ports, (std::vector<int>{2, 16 + 4 + 1}));
}

TEST_F(HubNumbering, InterfaceKeyMustBeFollowedBySeparator) {
  // Serial "ABC" is a prefix of "ABC1": each phone takes its own slot.
  Phone("ABC", root, 1);
  Phone("ABC1", root, 2);
  std::vector<int> ports(2, 0);
  // The longer name comes first so that a bare prefix match would show: phone ABC would claim the
  // slot of ABC1 and give it 1 instead of 2.
  HubSlotView slots[] = {{true, names[1].c_str(), 1, &ports[0]}, {true, names[0].c_str(), 2, &ports[1]}};
  EnumGenericHubs();
  AssignPortNumbers(slots, 2);
  EXPECT_EQ(ports, (std::vector<int>{2, 1}));
}

TEST_F(HubNumbering, OnlyOpenUnnumberedSlotsAreVisited) {
  Phone("P1", root, 1);
  Phone("P2", root, 2);
  Phone("P3", root, 3);
  EnumGenericHubs();
  // A number other than 0 marks a slot as done, so the preset 5 must survive. The second slot is
  // not open and stays at 0.
  int done = 5, freeSlot = 0, open = 0;
  HubSlotView slots[] = {
      {true, names[0].c_str(), 1, &done}, {false, names[1].c_str(), 0, &freeSlot}, {true, names[2].c_str(), 3, &open}};
  AssignPortNumbers(slots, 3);
  EXPECT_EQ(done, 5);
  EXPECT_EQ(freeSlot, 0);
  EXPECT_EQ(open, 3);
  // At most as many devices as slots are looked at.
  open = 0;
  AssignPortNumbers(slots, 2);
  EXPECT_EQ(open, 0);
}

// FindHubPort's codes, with the port number untouched on failure.
TEST_F(HubNumbering, FindHubPortResultCodes) {
  // The arrange function runs after the hub and phone exist and spoils one step of the lookup. It
  // is a plain function pointer, so the lambdas capture nothing and get the tree as an argument.
  struct Case {
    const char* what;
    void (*arrange)(FakeDeviceTree&, DWORD hub, DWORD phone);
    DWORD expected;
  };
  // Configuration manager codes come back unchanged, and of the failed result 0x8007000E only the
  // low word, 0x000E, is returned. The values 2 and 31 are the fake's default open and control
  // errors.
  const Case cases[] = {
      {"match", [](FakeDeviceTree&, DWORD, DWORD) {}, 0},
      {"no parent", [](FakeDeviceTree& t, DWORD, DWORD) { t.parentResult = 0x0D; }, 0x0D},
      {"parent id without backslash",
       [](FakeDeviceTree& t, DWORD hub, DWORD) { t.Device(hub).instanceId = "ROOTHUB"; }, 161},
      {"StringFromCLSID fails", [](FakeDeviceTree& t, DWORD, DWORD) { t.clsidResult = static_cast<int32_t>(0x8007000Eu); },
       0x000E},
      {"StringFromCLSID gives no text", [](FakeDeviceTree& t, DWORD, DWORD) { t.clsidGivesText = false; }, 14},
      {"hub does not open", [](FakeDeviceTree& t, DWORD hub, DWORD) { t.Device(hub).openFails = true; }, 2},
      {"node information fails", [](FakeDeviceTree& t, DWORD, DWORD) { t.failingIoctl = kIoctlUsbGetNodeInformation; },
       31},
      {"connection information fails",
       [](FakeDeviceTree& t, DWORD, DWORD) { t.failingIoctl = kIoctlUsbGetNodeConnectionInformation; }, 31},
      {"driver key name fails",
       [](FakeDeviceTree& t, DWORD, DWORD) { t.failingIoctl = kIoctlUsbGetNodeConnectionDriverkeyName; }, 31},
      {"device driver key unreadable", [](FakeDeviceTree& t, DWORD, DWORD) { t.driverKeyReadFails = true; }, 5},
      {"no port matches", [](FakeDeviceTree& t, DWORD, DWORD phone) { t.Device(phone).driverKey = "other"; }, 1627},
      {"device without driver key", [](FakeDeviceTree& t, DWORD, DWORD phone) { t.Device(phone).driverKey.clear(); },
       1627},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDeviceTree t;
    SetDeviceTree(&t);
    const DWORD r = t.AddHub(kRootHub, "USB Root Hub", 4);
    const DWORD phone = t.AddPhone("USB\\VID_18D1&PID_D00D\\F", r, 3, "drv\\0001");
    c.arrange(t, r, phone);
    DevInfoSet set = t.GetClassDevs(kGuidAndroidUsbClass, kDigcfPresent | kDigcfDeviceInterface);
    DevInfoElement element{};
    ASSERT_TRUE(t.EnumDeviceInfo(set, 0, &element));
    // No port has this number, so finding it afterwards proves that a failed lookup wrote nothing.
    int port = -7;
    EXPECT_EQ(FindHubPort(set, element, "USB\\VID_18D1&PID_D00D\\F", &port), c.expected);
    EXPECT_EQ(port, c.expected == 0 ? 3 : -7);
    t.DestroyDeviceInfoList(set);
    // TearDown looks only at the fixture's tree, so the handles of this one are checked here,
    // after each failing case as well.
    EXPECT_EQ(t.openHandles, 0);
  }
  SetDeviceTree(&tree);
}

// Success returns 0 and fills both the parent's instance and its id; a configuration manager
// failure is passed on as its own code.
TEST_F(HubNumbering, ParentDeviceIdAndCodes) {
  const DWORD p = Phone("P", root, 1);
  DWORD parent = 0;
  std::string id;
  EXPECT_EQ(GetParentDeviceId(p, &parent, &id), 0u);
  EXPECT_EQ(parent, root);
  EXPECT_EQ(id, kRootHub);
  tree.parentResult = 0x05;  // CR_INVALID_DEVNODE
  EXPECT_EQ(GetParentDeviceId(p, &parent, &id), 0x05u);
}

TEST_F(HubNumbering, NoSetNoNumbers) {
  SetDeviceTree(nullptr);  // the native tree has no devices
  EXPECT_EQ(EnumGenericHubs(), 0);
  int port = 0;
  // The name is well formed, so the number stays at 0 because no device is found, not because the
  // name is rejected.
  HubSlotView slot{true, "\\\\?\\usb#vid_1&pid_2#x#{f72fe0d4-cbcb-407d-8814-9ed673d0dd6b}", 1, &port};
  AssignPortNumbers(&slot, 1);
  EXPECT_EQ(port, 0);
  SetDeviceTree(&tree);
}

}  // namespace
}  // namespace station
