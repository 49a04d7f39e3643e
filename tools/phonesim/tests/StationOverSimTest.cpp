// The station's transport and fastboot engine over our stand-in USB library
// and the running phone simulator (natively the linked-in loopback client,
// under Wine the cross-built AdbWinApi.dll). Run by phonesim itself:
// "phonesim --store-tmp -- <this test>".
#include "AdbApi.h"
#include "AdbUsbErrors.h"
#include "FastbootActions.h"
#include "FastbootEngine.h"
#include "PhoneSimControl.h"
#include "PortCells.h"
#include "PortSlots.h"
#include "StationBinding.h"
#include "StationMessages.h"
#include "SampleImage.h"
#include "UsbTransfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace station;

namespace {

// Stands in for the station's window as message sink during one test. The counters are atomic
// because in the four-phone flash test several worker threads report at the same time while the
// test's thread owns the object.
class ProgressCounter : public MessageSink {
 public:
  LRESULT Send(UINT message, WPARAM w, LPARAM l) override {
    // The slot index arrives in w and the byte count in l. The range check keeps an index outside
    // the slots from writing past the arrays.
    if (message == WM_PROGRESS && w < kSlotCount) {
      bytes[w] += static_cast<uint64_t>(l);
      ++pieces[w];
    }
    return 0;
  }
  bool Post(UINT message, WPARAM, LPARAM l) override {
    if (message == WM_REPAINT_CELL) lastRepaint = static_cast<int>(l);
    return true;
  }
  std::atomic<uint64_t> bytes[kSlotCount] = {};
  std::atomic<uint64_t> pieces[kSlotCount] = {};
  // -1 until a repaint is posted, so it can't be mistaken for slot 0.
  std::atomic<int> lastRepaint{-1};
};

// Global because Capture is a plain function with no room for a context pointer; SetUp empties it
// so that entries don't carry over between tests.
std::vector<InterfaceInfo> g_seen;
int Capture(const InterfaceInfo* info) {
  g_seen.push_back(*info);
  // Zero accepts the interface: the enumeration test scans with Capture and then expects all four
  // slots open.
  return 0;
}

class StationOverSim : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(phonesim::BindStandInLibrary()); }
  static void TearDownTestSuite() { phonesim::UnbindStandInLibrary(); }

  void SetUp() override {
    ASSERT_TRUE(control.Connect()) << "no simulator: run this test through phonesim";
    std::vector<std::string> lines;
    ASSERT_TRUE(control.Run("list", &lines));
    // Phones live in the simulator, not in the fixture, so those left by an earlier test have to
    // go. Six characters skip "phone ": in "phone CTL1 plugged=1" the next space is at 10, and 10
    // - 6 = 4 gives "CTL1".
    for (const std::string& l : lines) control.Run("remove " + l.substr(6, l.find(' ', 6) - 6));
    SetMessageSink(&sink);
    ResetAllCells();
    g_seen.clear();
  }
  void TearDown() override {
    // Done for all slots, started or not, so that a test that ended early leaves no worker marked
    // as running when the slots are closed.
    for (int i = 0; i < kSlotCount; ++i) MarkSlotWorkerEnded(i);
    CloseAllSlots();
    // The sink is a member of the fixture and is destroyed after this, so the station must not
    // keep the pointer.
    SetMessageSink(nullptr);
  }
  // A failed ASSERT leaves this helper but not the calling test, which goes on and then usually
  // fails at its slot count.
  void Add(const std::string& args) { ASSERT_TRUE(control.Run("add " + args)) << args; }
  // Finds a slot by the serial inside the device name. The '#' on both sides makes the match
  // exact: "HOT1" doesn't match "#HOT12#". Gives -1 when no open slot has it. A slot keeps its
  // name after an unplug until a scan drops it, so a phone that has just gone is still found.
  int SlotOf(const std::string& serial) {
    for (int i = 0; i < kSlotCount; ++i)
      if (PortSlots()[i].name && std::strstr(PortSlots()[i].name, ("#" + serial + "#").c_str())) return i;
    return -1;
  }
  int OpenSlots() {
    int n = 0;
    for (int i = 0; i < kSlotCount; ++i) n += PortSlots()[i].name ? 1 : 0;
    return n;
  }

  // A worker's road without the MES: erase, then every chunk as a download
  // followed by "flash:raw".
  static int Flash(int index, const std::vector<unsigned char>& image) {
    PortSlot* slot = &PortSlots()[index];
    FastbootAction* head = AllocateAction();
    QueueErase(head, "all");
    // RunNextAction takes the list by address and moves it on; the loop ends when head becomes
    // null. After a failure the remaining actions are still ours and are freed here.
    while (head)
      if (RunNextAction(&head, slot, index) != 0) {
        FreeActions(head);
        return -1;
      }
    // A non-zero result from the lambda ends the walk and becomes the result of Flash. Headers are
    // sent along with the payload, which is why the phone ends up holding the image byte for byte.
    return phonesim::WalkChunks(image, [&](const unsigned char* chunk, uint32_t length) {
      // Returning before "flash:raw" leaves the failed download uncommitted, so the phone holds
      // just the chunks before it.
      if (FastbootDownload(slot, index, chunk, length) != 0) return -1;
      return FastbootCommand(slot, index, "flash:raw", nullptr);
    });
  }

  phonesim::PhoneSimControl control;
  ProgressCounter sink;
};

TEST_F(StationOverSim, EnumeratesFourPhonesWithSerialAndDescriptors) {
  for (int i = 1; i <= 4; ++i) Add("ENUM" + std::to_string(i));
  ScanInterfaces(Capture);
  ASSERT_EQ(OpenSlots(), 4);
  ASSERT_EQ(g_seen.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(std::string(PortSlots()[i].name),
              "\\\\?\\usb#vid_2b4c&pid_1e0a#ENUM" + std::to_string(i + 1) + "#{f72fe0d4-cbcb-407d-8814-9ed673d0dd6b}");
    EXPECT_EQ(std::string(g_seen[i].serialNumber), "ENUM" + std::to_string(i + 1));
    EXPECT_EQ(g_seen[i].vendorId, 0x2b4c);
    EXPECT_EQ(g_seen[i].interfaceClass, 0xff);
  }
  // A second scan opens nothing new and drops nothing.
  ScanInterfaces(AcceptAnyInterface);
  // The phones are still plugged and their slots still open, so the count has to stay at four.
  EXPECT_EQ(OpenSlots(), 4);
  EXPECT_EQ(g_seen.size(), 4u);
}

TEST_F(StationOverSim, ImeiQueryAndMemoryReport) {
  Add("MEM44 imei=861234567890123 mem=4+4");
  Add("MEM46 mem=4+6");
  Add("MEMNONE mem=none");
  ScanInterfaces(AcceptAnyInterface);
  ASSERT_EQ(OpenSlots(), 3);

  const int a = SlotOf("MEM44");
  // Room for the 15 digits and the terminating NUL.
  char imei[16] = {};
  FastbootAction* head = AllocateAction();
  QueueQuery(head, "imei", 1, 16, imei);
  EXPECT_EQ(RunNextAction(&head, &PortSlots()[a], a), 0);
  EXPECT_STREQ(imei, "861234567890123");

  struct Case {
    const char* serial;
    int flag;
  } cases[] = {{"MEM44", 1}, {"MEM46", 2}, {"MEMNONE", 0}};
  for (const Case& c : cases) {
    const int i = SlotOf(c.serial);
    // Reset for each phone, so a flag from the previous one can't pass for this one's answer.
    int flag = 0;
    EXPECT_EQ(FastbootCommand(&PortSlots()[i], i, "oem device-info", &flag), 0);
    EXPECT_EQ(flag, c.flag) << c.serial;
  }
  const std::vector<std::string> log = control.Log("MEM44");
  // Compared whole: the two calls above must send exactly one command each, in this order, with
  // nothing in between.
  EXPECT_EQ(log, (std::vector<std::string>{"getvar:imei", "oem device-info"}));
}

TEST_F(StationOverSim, FlashesFourPhonesWhileOneIsUnpluggedMidDownload) {
  // One 32 MiB download per phone, then two small chunks.
  const std::vector<unsigned char> image = phonesim::MakeImage({32u * 1024 * 1024 - 20, 4096, 100000}, 7);
  for (int i = 1; i <= 4; ++i) Add("FLASH" + std::to_string(i));
  // 8388608 bytes is 8 MiB, a quarter of the way into the first 32 MiB download. FLASH3 is
  // therefore cut before its first "flash:raw".
  ASSERT_TRUE(control.Run("fault FLASH3 disconnect-at 8388608"));
  ScanInterfaces(AcceptAnyInterface);
  ASSERT_EQ(OpenSlots(), 4);

  // Each worker writes its own element, so no lock is needed; the test reads them after the joins.
  int results[4] = {};
  std::string errors[4];
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) {
    // Marked before the thread exists, so there is no moment when the worker runs on a slot that
    // counts as idle.
    MarkSlotWorkerStarted(i);
    workers.emplace_back([&, i] {
      results[i] = Flash(i, image);
      // Fetched on the worker's own thread right after its Flash, and copied, so the text can be
      // checked after the thread has ended.
      errors[i] = GetFastbootError();
      MarkSlotWorkerEnded(i);
    });
  }
  for (auto& t : workers) t.join();

  const int gone = SlotOf("FLASH3");
  for (int i = 0; i < 4; ++i) {
    if (i == gone) continue;
    EXPECT_EQ(results[i], 0) << errors[i];
    // Progress counts downloaded data, headers included, but not the commands: 33,554,432 + 4,116
    // + 100,020 = 33,658,568 bytes.
    EXPECT_EQ(sink.bytes[i].load(), image.size()) << "progress covers every data byte";
  }
  EXPECT_EQ(results[gone], -1);
  // 31 is the error the library reports for a phone that is gone. Its text comes from strerror and
  // differs between C libraries, so the expected string is built the same way.
  EXPECT_EQ(errors[gone], std::string("data transfer failure (") + std::strerror(31) + ")");

  for (int i = 1; i <= 4; ++i) {
    const std::string serial = "FLASH" + std::to_string(i);
    uint64_t digest = 0, length = 0;
    ASSERT_TRUE(control.Hash(serial, &digest, &length));
    if (serial == "FLASH3") {
      // An unplugged phone still answers "hash" on the control port. Downloaded bytes count once
      // "flash:raw" commits them, so 8 MiB received still reads as 0.
      EXPECT_EQ(length, 0u) << "nothing of the cut download was flashed";
      continue;
    }
    EXPECT_EQ(length, image.size());
    EXPECT_EQ(digest, phonesim::ImageDigest(image)) << serial;
#ifndef _WIN32
    // Byte for byte, from the simulator's store file.
    std::vector<std::string> lines;
    ASSERT_TRUE(control.Run("file " + serial, &lines));
    // Takes what lies between "file " and the last space, so a path with spaces stays whole: in
    // "file /tmp/a b 100" the last space is at 13, and 13 - 5 = 8 characters give "/tmp/a b".
    const std::string path = lines.at(0).substr(5, lines[0].rfind(' ') - 5);
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<unsigned char> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(stored == image) << serial;
#endif
  }

  // The next scan drops the unplugged phone and leaves the others.
  CellFill(gone, 0);
  ScanInterfaces(AcceptAnyInterface);
  EXPECT_EQ(OpenSlots(), 3);
  EXPECT_EQ(PortSlots()[gone].name, nullptr);
  EXPECT_EQ(CellState(gone), kCellEmpty);
  // The repaint arrives through Post with the cell's index in l, here the index of the dropped
  // slot.
  EXPECT_EQ(sink.lastRepaint.load(), gone);
}

TEST_F(StationOverSim, FaultsReachTheEngineAsTheirErrors) {
  Add("FAULTY");
  ScanInterfaces(AcceptAnyInterface);
  const int i = SlotOf("FAULTY");
  ASSERT_GE(i, 0);
  PortSlot* slot = &PortSlots()[i];

  // A reply stalled past two read timeouts (1012 ms each) still arrives.
  ASSERT_TRUE(control.Run("fault FAULTY stall 2300 getvar:"));
  // A reply is at most 64 bytes; one more for the NUL.
  char reply[65];
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(FastbootQuery(slot, i, "getvar:serialno", reply), 0);
  // The reply is held for 2300 ms; the bound is 300 ms lower to leave slack, yet far above what an
  // unstalled reply takes.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  // The engine strips the "OKAY" and hands back the rest.
  EXPECT_STREQ(reply, "FAULTY");
  ASSERT_TRUE(control.Run("clear FAULTY"));

  // A fault names the start of the commands it applies to, so "flash:" catches "flash:raw". Text
  // after that becomes the phone's FAIL reason; without it the engine falls back to "remote
  // failure".
  struct Case {
    const char* fault;
    const char* command;
    const char* error;
  } cases[] = {
      {"fail erase: partition locked", "erase:all", "remote: partition locked"},
      {"fail flash:", "flash:raw", "remote failure"},
      {"garbage oem", "oem device-info", "unknown status code"},
      {"short getvar:", "getvar:imei", "status malformed (3 bytes)"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(control.Run(std::string("fault FAULTY ") + c.fault));
    EXPECT_EQ(FastbootCommand(slot, i, c.command, nullptr), -1) << c.fault;
    EXPECT_STREQ(GetFastbootError(), c.error) << c.fault;
    // Cleared so that the next case meets its own fault alone.
    ASSERT_TRUE(control.Run("clear FAULTY"));
  }
  // Healthy again.
  EXPECT_EQ(FastbootCommand(slot, i, "erase:all", nullptr), 0);
}

TEST_F(StationOverSim, DataFaultsLandInTheDownloadTheyName) {
  // Three chunks of 4,116 bytes each (header included).
  const std::vector<unsigned char> image = phonesim::MakeImage({4096, 4096, 4096}, 3);
  const uint64_t chunk = 4096 + 20;
  // The fault numbers are a byte offset, for a pause its milliseconds, then which download it
  // applies to. CUT2 loses its second download and keeps 4,116 bytes. CUT9 waits for a ninth that
  // never comes, so all 12,348 arrive. HOLD3 merely waits 300 ms. PULLANY names no download and is
  // caught in the first, so it keeps nothing.
  struct Case {
    const char* serial;
    const char* fault;
    bool unplugWhilePaused;
    int result;
    uint64_t flashed;  // bytes the phone holds afterwards
    const char* note;  // the simulator's log line of the pause, or ""
  } cases[] = {
      {"CUT2", "disconnect-at 1000 2", false, -1, chunk, ""},
      {"CUT9", "disconnect-at 1000 9", false, 0, 3 * chunk, ""},
      {"HOLD3", "pause-at 500 300 3", false, 0, 3 * chunk, "! paused at 500 bytes of download 3"},
      {"PULL2", "pause-at 0 20000 2", true, -1, chunk, "! paused at 0 bytes of download 2"},
      {"PULLANY", "pause-at 2000 20000", true, -1, 0, "! paused at 2000 bytes of download 1"},
  };
  for (const Case& c : cases) {
    Add(c.serial);
    ASSERT_TRUE(control.Run(std::string("fault ") + c.serial + " " + c.fault));
  }
  ScanInterfaces(AcceptAnyInterface);
  ASSERT_EQ(OpenSlots(), 5);

  for (const Case& c : cases) {
    const int i = SlotOf(c.serial);
    ASSERT_GE(i, 0) << c.serial;
    // The operator: pulls the phone once the simulator holds its data.
    std::thread puller;
    if (c.unplugWhilePaused)
      puller = std::thread([&] {
        // A connection of its own: a PhoneSimControl handles one command at a time and must not be
        // shared between threads.
        phonesim::PhoneSimControl side;
        ASSERT_TRUE(side.Connect());
        // Shorter than the 20000 ms pause, so the puller gives up before the phone would carry on
        // by itself.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        for (;;) {
          const std::vector<std::string> log = side.Log(c.serial);
          // Waiting for the log line rather than a fixed time ensures that the unplug falls inside
          // the pause, in the download the case names.
          if (std::find(log.begin(), log.end(), c.note) != log.end()) break;
          ASSERT_LT(std::chrono::steady_clock::now(), until) << c.serial << ": never paused";
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(side.Run(std::string("unplug ") + c.serial));
      });
    EXPECT_EQ(Flash(i, image), c.result) << c.serial << ": " << GetFastbootError();
    // Must come before the end of the loop body, since destroying a joinable thread terminates the
    // program, and before the hash, so that the unplug is over.
    if (puller.joinable()) puller.join();
    uint64_t digest = 0, length = 0;
    ASSERT_TRUE(control.Hash(c.serial, &digest, &length));
    EXPECT_EQ(length, c.flashed) << c.serial;
    const std::vector<std::string> log = control.Log(c.serial);
    if (*c.note) {
      EXPECT_NE(std::find(log.begin(), log.end(), c.note), log.end()) << c.serial;
    }
  }
}

TEST_F(StationOverSim, WrongEndpointCountsAreNotTaken) {
  Add("EP1 endpoints=1");
  Add("EP3 endpoints=3");
  Add("EP2");
  // The fault overrides the phone's normal endpoint count until "clear", so the same phone can be
  // refused first and taken later.
  ASSERT_TRUE(control.Run("fault EP2 endpoints 4"));
  ScanInterfaces(AcceptAnyInterface);
  EXPECT_EQ(OpenSlots(), 0);
  ASSERT_TRUE(control.Run("clear EP2"));
  ScanInterfaces(AcceptAnyInterface);
  // A refusal isn't remembered: EP2 is taken by the next scan, while EP1 and EP3 stay out.
  EXPECT_EQ(OpenSlots(), 1);
  EXPECT_GE(SlotOf("EP2"), 0);
}

TEST_F(StationOverSim, PlugAndUnplugAtRunTime) {
  Add("HOT1");
  // Known to the simulator but not plugged in, so the first scan doesn't see it.
  Add("HOT2 unplugged");
  ScanInterfaces(AcceptAnyInterface);
  EXPECT_EQ(OpenSlots(), 1);
  ASSERT_TRUE(control.Run("plug HOT2"));
  ScanInterfaces(AcceptAnyInterface);
  EXPECT_EQ(OpenSlots(), 2);
  ASSERT_TRUE(control.Run("unplug HOT1"));
  // Looked up before the next scan, while the slot still carries the name.
  const int hot1 = SlotOf("HOT1");
  // The transport sees the phone gone at once.
  EXPECT_EQ(FastbootCommand(&PortSlots()[hot1], hot1, "getvar:imei", nullptr), -1);
  ScanInterfaces(AcceptAnyInterface);
  EXPECT_EQ(OpenSlots(), 1);
  EXPECT_EQ(SlotOf("HOT1"), -1);
}

TEST_F(StationOverSim, ControlChannelAnswersAndRefuses) {
  Add("CTL1 imei=869999999999999 mem=none");
  std::vector<std::string> lines;
  ASSERT_TRUE(control.Run("list", &lines));
  ASSERT_EQ(lines.size(), 1u);
  // Searched for rather than compared whole, since a list line carries further words, such as
  // "name=".
  EXPECT_NE(lines[0].find("phone CTL1 plugged=1 endpoints=2 imei=869999999999999 mem=none stored=0"),
            std::string::npos);
  std::string error;
  EXPECT_FALSE(control.Run("add CTL1", nullptr, &error));
  EXPECT_EQ(error, "phone exists");
  EXPECT_FALSE(control.Run("unplug NOPE", nullptr, &error));
  EXPECT_EQ(error, "no such phone");
  // "stall" lacks its milliseconds. For this and the next two lines the refusal matters, not its
  // wording.
  EXPECT_FALSE(control.Run("fault CTL1 stall", nullptr, &error));
  EXPECT_FALSE(control.Run("add bad/serial", nullptr, &error));
  EXPECT_FALSE(control.Run("frobnicate", nullptr, &error));
  EXPECT_TRUE(control.Run("# a comment"));
}

// Changes the address for this process. The test below relies on the library using the new value
// at its next enumeration.
void SetSimAddress(const char* value) {
#ifdef _WIN32
  _putenv_s("QN_ADBSIM", value);
#else
  setenv("QN_ADBSIM", value, 1);
#endif
}

TEST_F(StationOverSim, UnreachableSimulatorIsAFailedEnumeration) {
  Add("KEEP1");
  ScanInterfaces(AcceptAnyInterface);
  ASSERT_EQ(OpenSlots(), 1);
  // With the phone really gone, a working scan would drop its slot. A slot that survives the next
  // scan therefore shows that the failure wasn't taken for an empty list.
  ASSERT_TRUE(control.Run("unplug KEEP1"));
  // Copied, because setting the variable may invalidate the pointer from getenv. The variable must
  // be set, as a std::string can't be made from null.
  const std::string saved = std::getenv("QN_ADBSIM");
  SetSimAddress("127.0.0.1:1");  // nothing listens there
  EXPECT_EQ(Adb().AdbEnumInterfaces(kAndroidUsbClassId, true, true, true), nullptr);
  ScanInterfaces(AcceptAnyInterface);
  EXPECT_EQ(OpenSlots(), 1) << "a failed enumeration drops nothing";
  // Restored before the last scan, which now gets a true answer and drops the slot; later tests
  // need the address too.
  SetSimAddress(saved.c_str());
  ScanInterfaces(AcceptAnyInterface);
  EXPECT_EQ(OpenSlots(), 0);
}

// The library's own contract, through the bound table (the DLL under Wine).
TEST_F(StationOverSim, LibraryKeepsTheContractTheStationRelieson) {
  Add("LIB1");
  const AdbUsbApi& api = Adb();
  ADBAPIHANDLE e = api.AdbEnumInterfaces(kAndroidUsbClassId, true, true, true);
  ASSERT_NE(e, nullptr);
  // An array of uint64_t so that the structure laid over it is properly aligned.
  uint64_t buffer[2048 / 8];
  AdbInterfaceInfo* info = reinterpret_cast<AdbInterfaceInfo*>(buffer);
  uint32_t size = 8;  // too small: the size needed comes back
  EXPECT_FALSE(api.AdbNextInterface(e, info, &size));
  EXPECT_GT(size, 20u);
  // The size is both input and output, so it is set again before each call.
  size = sizeof buffer;
  ASSERT_TRUE(api.AdbNextInterface(e, info, &size));
  // The name starts 20 bytes in, after the class id and the flags. It points into the buffer and
  // is used until the reopen attempt below, so the buffer must not be overwritten before then.
  const AdbWideChar* name = reinterpret_cast<const AdbWideChar*>(reinterpret_cast<const char*>(buffer) + 20);
  std::string narrow;
  for (size_t k = 0; name[k]; ++k) narrow.push_back(static_cast<char>(name[k]));
  EXPECT_EQ(narrow, "\\\\?\\usb#vid_2b4c&pid_1e0a#LIB1#{f72fe0d4-cbcb-407d-8814-9ed673d0dd6b}");
  size = sizeof buffer;
  EXPECT_FALSE(api.AdbNextInterface(e, info, &size)) << "one phone only";
  EXPECT_TRUE(api.AdbCloseHandle(e));

  ADBAPIHANDLE h = api.AdbCreateInterfaceByName(name);
  ASSERT_NE(h, nullptr);
  uint32_t need = 0;
  // Without a buffer the call fails but gives the length needed, terminating NUL included.
  EXPECT_FALSE(api.AdbGetInterfaceName(h, nullptr, &need, true));
  EXPECT_EQ(need, narrow.size() + 1);
  std::string got(need, '\0');
  EXPECT_TRUE(api.AdbGetInterfaceName(h, &got[0], &need, true));
  EXPECT_STREQ(got.c_str(), narrow.c_str());
  char serial[256];
  uint32_t serialSize = sizeof serial;
  EXPECT_TRUE(api.AdbGetSerialNumber(h, serial, &serialSize, true));
  EXPECT_STREQ(serial, "LIB1");

  // A read with nothing to come times out with 121, and the reply to a later
  // command still arrives whole.
  ADBAPIHANDLE in = api.AdbOpenDefaultBulkReadEndpoint(h, 0, 0);
  ADBAPIHANDLE out = api.AdbOpenDefaultBulkWriteEndpoint(h, 0, 0);
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  char reply[65] = {};
  uint32_t n = 0;
  EXPECT_FALSE(api.AdbReadEndpointSync(in, reply, 64, &n, 100));
  EXPECT_EQ(adbusb::LastError(), static_cast<uint32_t>(ERROR_SEM_TIMEOUT));
  char command[] = "getvar:serialno";
  uint32_t written = 0;
  // 15 is the length of "getvar:serialno" without its NUL, which doesn't belong on the wire.
  EXPECT_TRUE(api.AdbWriteEndpointSync(out, command, 15, &written, 1000));
  EXPECT_EQ(written, 15u);
  EXPECT_TRUE(api.AdbReadEndpointSync(in, reply, 64, &n, 5000));
  EXPECT_EQ(std::string(reply, n), "OKAYLIB1");

  // Unplugged: the open interface fails at once with 31, and cannot be
  // opened again.
  ASSERT_TRUE(control.Run("unplug LIB1"));
  // Either outcome is accepted: the write may be taken before the loss is noticed. The read after
  // it has to fail.
  EXPECT_TRUE(api.AdbWriteEndpointSync(out, command, 15, &written, 1000) || adbusb::LastError() == 31u);
  EXPECT_FALSE(api.AdbReadEndpointSync(in, reply, 64, &n, 5000));
  EXPECT_EQ(adbusb::LastError(), 31u);
  EXPECT_EQ(api.AdbCreateInterfaceByName(name), nullptr);
  // Handles to a phone that is gone must still close.
  EXPECT_TRUE(api.AdbCloseHandle(out));
  EXPECT_TRUE(api.AdbCloseHandle(in));
  EXPECT_TRUE(api.AdbCloseHandle(h));

  // Another class lists nothing.
  AdbGuid other = kAndroidUsbClassId;
  other.Data1 ^= 1;
  ADBAPIHANDLE none = api.AdbEnumInterfaces(other, true, true, true);
  // An empty list is a valid handle whose first AdbNextInterface fails; null is kept for a failed
  // enumeration, and the station depends on that difference.
  ASSERT_NE(none, nullptr);
  size = sizeof buffer;
  EXPECT_FALSE(api.AdbNextInterface(none, info, &size));
  api.AdbCloseHandle(none);
}

}  // namespace
