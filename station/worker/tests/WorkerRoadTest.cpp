// The flashing worker's road over our stand-in USB library and the phone
// simulator (natively the linked-in loopback client, under Wine the
// cross-built AdbWinApi.dll), with the MES simulator over real HTTP where
// the MES is on. Run as
//   run_with_messim.py --script worker_road.script -- phonesim --store-tmp -- <this test>
#include "FlashWorker.h"

#include "Diagnostics.h"
#include "MesClient.h"
#include "MesConfig.h"
#include "MessimLog.h"
#include "PhoneSimControl.h"
#include "PortCells.h"
#include "PortSlots.h"
#include "ScannedImei.h"
#include "StandardBox.h"
#include "StationBinding.h"
#include "StationMessages.h"
#include "SampleImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace station;

namespace {

using Strings = std::vector<std::string>;

// Stands in for the station window: records what the workers send, and
// takes the scanned IMEI into the worker's buffer as the window's
// WM_USER+23 handler does.
class WindowStandIn : public MessageSink {
 public:
  LRESULT Send(UINT message, WPARAM w, LPARAM l) override {
    std::lock_guard<std::mutex> hold(lock);
    if (message == WM_REPAINT_CELL && l >= 0 && l < kPortCount) {
      repaints[l].push_back(CellState(static_cast<int>(l)));
      if (stopOnSuccess && repaints[l].back() == kCellSuccess) RequestWorkersStop();
    } else if (message == WM_PROGRESS && w < kPortCount) {
      bytes[w] += static_cast<uint64_t>(l);
      if (stopAtBytes && bytes[w] >= stopAtBytes) RequestWorkersStop();
    } else if (message == WM_CLEAR_IMEI) {
      if (l)
        ScannedImeiTake(reinterpret_cast<char*>(l), kWorkerImeiSize);
      else
        ScannedImeiClear();
      ++clears;
    }
    return 0;
  }
  bool Post(UINT, WPARAM, LPARAM) override { return true; }
  void Reset() {
    std::lock_guard<std::mutex> hold(lock);
    for (auto& r : repaints) r.clear();
    for (auto& b : bytes) b = 0;
    clears = 0;
    stopAtBytes = 0;
    stopOnSuccess = false;
  }

  std::mutex lock;
  std::vector<int32_t> repaints[kPortCount];  // the cell's state at each repaint
  uint64_t bytes[kPortCount] = {};
  int clears = 0;
  // The window's teardown, as a worker gets that far.
  uint64_t stopAtBytes = 0;
  bool stopOnSuccess = false;
};

struct Box {
  std::string text;
  std::string caption;
  UINT type;
  int32_t watchedState;  // the watched cell's state while the box is open
};

// Guards g_boxes, g_debug and g_answer, which the hooks use on the worker threads while the tests
// set and read them.
std::mutex g_lock;
std::vector<Box> g_boxes;
Strings g_debug;
int g_answer = IDYES;  // to the question box
// RunWorker sets it before its thread starts. RunWorkers alone leaves it as it was, so the tests
// with several workers do not look at watchedState.
int g_watched = 0;

WindowStandIn g_window;

// A copy of its own, so a change to the worker's wording makes the tests fail.
const char kQuestion[] =
    "Can't read phone memory, the phone will update to 4+6 memory version, do you want to continue?";

// Pads to eight lowercase digits, the form of the size in a download command: 4116 gives 00001014.
std::string Hex8(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%08x", v);
  return b;
}

// The commands a phone gets for `image` after its memory check.
Strings FlashCommands(const std::vector<unsigned char>& image) {
  Strings out = {"erase:all"};
  // The length includes the 20-byte header, so a chunk with 4096 payload bytes gives
  // "download:00001014" (4116).
  phonesim::WalkChunks(image, [&](const unsigned char*, uint32_t length) {
    out.push_back("download:" + Hex8(length));
    out.push_back("flash:raw");
    return 0;
  });
  return out;
}

Strings Join(Strings a, const Strings& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class WorkerRoad : public ::testing::Test {
 protected:
  // The library binding and the hooks are installed once for the suite. They touch globals only,
  // not a fixture object, so they stay valid from one test to the next.
  static void SetUpTestSuite() {
    ASSERT_TRUE(phonesim::BindStandInLibrary());
    SetMessageSink(&g_window);
    // Answers at once instead of opening a box, and notes the watched cell's state at that moment,
    // while the worker is still waiting for the answer.
    SetMessageBoxHook([](const std::string& text, const std::string& caption, UINT type) {
      std::lock_guard<std::mutex> hold(g_lock);
      g_boxes.push_back({text, caption, type, CellState(g_watched)});
      // The low four bits of the type select the buttons. g_answer applies to a Yes/No box;
      // another box is answered with OK.
      return (type & 0xF) == MB_YESNO ? g_answer : IDOK;
    });
    SetDebugOutHook([](const std::string& text) {
      std::lock_guard<std::mutex> hold(g_lock);
      g_debug.push_back(text);
    });
  }
  static void TearDownTestSuite() {
    SetDebugOutHook(nullptr);
    SetMessageBoxHook(nullptr);
    SetMessageSink(nullptr);
    phonesim::UnbindStandInLibrary();
  }

  void SetUp() override {
    ASSERT_TRUE(control.Connect()) << "no simulator: run this test through phonesim";
    Strings lines;
    ASSERT_TRUE(control.Run("list", &lines));
    for (const std::string& l : lines) control.Run("remove " + l.substr(6, l.find(' ', 6) - 6));
    ResetAllCells();
    ScannedImeiClear();
    g_window.Reset();
    {
      std::lock_guard<std::mutex> hold(g_lock);
      g_boxes.clear();
      g_debug.clear();
      g_answer = IDYES;
    }
    g_mesConfig = MesConfig{};
    MesOn = false;
    SetImage(phonesim::MakeImage({4096, 100000}, 1));
  }
  void TearDown() override {
    ClearWorkersStop();
    for (int i = 0; i < kSlotCount; ++i) EXPECT_FALSE(IsSlotWorkerRunning(i)) << "slot " << i;
    CloseAllSlots();
    StationPackage() = PackageContents{};
  }

  void SetImage(std::vector<unsigned char> image) {
    // image_ owns the bytes and the package record just points at them, so this must not be called
    // while a worker runs.
    image_ = std::move(image);
    PackageContents& p = StationPackage();
    p = PackageContents{};
    p.imageData = image_.data();
    p.imageSize = static_cast<uint32_t>(image_.size());
    p.imageTotal = image_.size();
  }

  void MesWithScanner(bool scan) {
    char message[kMesMessageSize] = {};
    ASSERT_TRUE(CopyMesUrls(messim::Env("MESSIM_URL").c_str(), "", message)) << message;
    g_mesConfig.IsScan = scan;
    g_mesConfig.parSITE = "1000";
    g_mesConfig.parRESOURCE = "RES01";
    g_mesConfig.parOPERATION = "FLASH";
    g_mesConfig.parUSER = "line1";
    g_mesConfig.parPASSWORD = "secret";
    // The prefix goes before the IMEI, so the MES requests of a phone are looked up as "QN" and
    // its 15 digits.
    g_mesConfig.prefix = "QN";
    MesOn = true;
  }

  // Adds the phone and opens it into a slot; returns the slot.
  int Plug(const std::string& serial, const std::string& args = "") {
    EXPECT_TRUE(control.Run("add " + serial + (args.empty() ? "" : " " + args))) << serial;
    ScanInterfaces(AcceptAnyInterface);
    // The # on both sides makes the match whole: FOUR1 would not be found in the name of a phone
    // FOUR10.
    for (int i = 0; i < kSlotCount; ++i)
      if (PortSlots()[i].name && std::strstr(PortSlots()[i].name, ("#" + serial + "#").c_str())) return i;
    ADD_FAILURE() << serial << " not opened";
    // The failure is already recorded; returning 0 gives the caller a valid index to go on with.
    return 0;
  }

  // What the window's scan does for each slot, then waits for the workers.
  static void RunWorkers(const std::vector<int>& slots) {
    // The slots are filled and marked before any thread starts. The worker clears its mark as it
    // ends, so marking afterwards could leave a finished worker shown as running.
    for (int i : slots) {
      CellFill(i, 100 + i);
      MarkSlotWorkerStarted(i);
    }
#ifdef _WIN32
    std::vector<HANDLE> threads;
    for (int i : slots)
      threads.push_back(CreateThread(nullptr, 0, FlashWorker, reinterpret_cast<LPVOID>(static_cast<INT_PTR>(i)), 0,
                                     nullptr));
    for (HANDLE t : threads) {
      ASSERT_NE(t, nullptr);
      ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
      // Starts at 1, so an exit code that was not fetched fails the check below.
      DWORD code = 1;
      GetExitCodeThread(t, &code);
      EXPECT_EQ(code, 0u);
      CloseHandle(t);
    }
#else
    std::vector<std::thread> threads;
    // Sized before the threads start, so the elements do not move while each thread writes its
    // own. The 1 makes a missing result fail.
    std::vector<DWORD> codes(slots.size(), 1);
    // k is captured by value because the loop changes it. The references are good since the
    // threads are joined before this function returns.
    for (size_t k = 0; k < slots.size(); ++k)
      threads.emplace_back([&codes, &slots, k] { codes[k] = FlashWorker(reinterpret_cast<void*>(slots[k])); });
    for (auto& t : threads) t.join();
    for (DWORD c : codes) EXPECT_EQ(c, 0u);
#endif
    for (int i : slots) EXPECT_FALSE(IsSlotWorkerRunning(i)) << "the worker marks itself ended";
  }
  static void RunWorker(int slot) {
    g_watched = slot;
    RunWorkers({slot});
  }

  // What the phone holds after the run, byte for byte.
  std::vector<unsigned char> Stored(const std::string& serial) {
    Strings lines;
    EXPECT_TRUE(control.Run("file " + serial, &lines));
    if (lines.empty()) return {};
    // The path starts at index 5 and ends at the last space of the line, so a path with spaces in
    // it is still taken whole.
    std::string path = lines[0].substr(5, lines[0].rfind(' ') - 5);
#ifdef _WIN32
    // Wine shows the host's root folder as drive Z: by default, and the simulator reports a host
    // path.
    path = "Z:" + path;
#endif
    std::vector<unsigned char> out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    if (!f) return out;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
  }
  uint64_t StoredLength(const std::string& serial) {
    uint64_t digest = 0, length = 0;
    EXPECT_TRUE(control.Hash(serial, &digest, &length));
    return length;
  }

  // Returns a copy made under the lock, so a test can go through it without holding the lock.
  static std::vector<Box> Boxes() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_boxes;
  }
  static Strings Debug() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_debug;
  }
  static bool HasDebugLine(const std::string& line) {
    for (const std::string& d : Debug())
      if (d == line) return true;
    return false;
  }
  static std::vector<int32_t> Repaints(int slot) {
    std::lock_guard<std::mutex> hold(g_window.lock);
    return g_window.repaints[slot];
  }

  phonesim::PhoneSimControl control;
  std::vector<unsigned char> image_;
};

// The states seen at the repaints of a run, in order. Comparing the whole list also catches a
// missing or extra repaint.
const std::vector<int32_t> kSucceeded = {kCellDownload, kCellSuccess};
const std::vector<int32_t> kFailed = {kCellDownload, kCellFail};

TEST_F(WorkerRoad, MesOffSendsEveryChunkWholeAndSucceeds) {
  SetImage(phonesim::MakeImage({65536, 4096, 1000000, 1536, 0}, 11));
  // The request log is not emptied between tests, so the check below compares with its length
  // before the run.
  const size_t before = messim::ReadLog().size();
  const int slot = Plug("ROAD1");
  RunWorker(slot);

  EXPECT_EQ(CellState(slot), kCellSuccess);
  EXPECT_EQ(PortCells()[slot].percent.load(), 100);
  EXPECT_EQ(Repaints(slot), kSucceeded);
  EXPECT_EQ(control.Log("ROAD1"), Join({"oem device-info"}, FlashCommands(image_)));
  EXPECT_TRUE(Stored("ROAD1") == image_) << "every chunk reaches the phone byte for byte";
  // The payloads add up to 1071168 bytes and the five headers to 100, so 1071268 are expected. The
  // short commands do not count, as they send no progress.
  EXPECT_EQ(g_window.bytes[slot], image_.size()) << "progress covers every chunk byte";
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(g_window.clears, 0) << "no IMEI taken";
  EXPECT_EQ(messim::ReadLog().size(), before) << "no MES request";

  // Six lines per chunk; the first chunk's exactly.
  const Strings debug = Debug();
  ASSERT_EQ(debug.size(), 6u * 5);
  const Strings first(debug.begin(), debug.begin() + 6);
  EXPECT_EQ(first, (Strings{"//**********Fastboot_header index:000***********************************//\r\n",
                            "magic num: raw\r\n", "address  : 0x00001000\r\n", "zip_size  : 0x00000000\r\n",
                            "raw_size  : 0x00010000\r\n",
                            "//**********************************************************************//\r\n"}));
  EXPECT_EQ(debug[6 * 4], "//**********Fastboot_header index:004***********************************//\r\n");
  EXPECT_EQ(debug[6 * 4 + 4], "raw_size  : 0x00000000\r\n");
}

TEST_F(WorkerRoad, MagicPrintedUpToEightCharacters) {
  std::vector<unsigned char> image = phonesim::MakeImage({16}, 2);
  // Fills the 8-byte field completely, so the printed text is right only if the printer adds a
  // terminator of its own.
  std::memcpy(image.data(), "ABCDEFGH", 8);  // no NUL inside the field
  SetImage(image);
  const int slot = Plug("MAGIC");
  RunWorker(slot);
  EXPECT_EQ(CellState(slot), kCellSuccess);
  const Strings debug = Debug();
  ASSERT_GE(debug.size(), 2u);
  EXPECT_EQ(debug[1], "magic num: ABCDEFGH\r\n");
}

// An image of one 0-size chunk, an empty image, and images whose last header
// does not fit (the worker fails and reads no byte beyond the image).
TEST_F(WorkerRoad, SmallAndCutImages) {
  std::vector<unsigned char> past = phonesim::MakeImage({100}, 3);
  past.resize(70);  // raw_size 100, 50 payload bytes present
  std::vector<unsigned char> tail = phonesim::MakeImage({512}, 4);
  // The image is now 532 + 19 = 551 bytes. The first chunk is whole and goes out; the worker then
  // finds too little left for a header and fails.
  tail.resize(tail.size() + 19, 0);  // a rest too short for a header
  struct Case {
    const char* serial;
    std::vector<unsigned char> image;
    Strings flash;  // after "oem device-info"
    int32_t state;
    uint64_t stored;
  } cases[] = {
      {"ZERO", phonesim::MakeImage({0}, 5), {"erase:all", "download:00000014", "flash:raw"}, kCellSuccess, 20},
      {"EMPTY", {}, {"erase:all"}, kCellSuccess, 0},
      {"PAST", past, {"erase:all"}, kCellFail, 0},
      {"TAIL", tail, {"erase:all", "download:00000214", "flash:raw"}, kCellFail, 532},
  };
  for (Case& c : cases) {
    SetImage(c.image);
    g_window.Reset();
    // Nothing removes the phones of earlier cases here, so the slot is looked up by serial instead
    // of being taken as 0.
    const int slot = Plug(c.serial);
    RunWorker(slot);
    EXPECT_EQ(CellState(slot), c.state) << c.serial;
    EXPECT_EQ(Repaints(slot), (c.state == kCellSuccess ? kSucceeded : kFailed)) << c.serial;
    EXPECT_EQ(control.Log(c.serial), Join({"oem device-info"}, c.flash)) << c.serial;
    // A failing run does not undo what was flashed: for TAIL the phone keeps the 532 bytes of its
    // first chunk.
    EXPECT_EQ(StoredLength(c.serial), c.stored) << c.serial;
    if (c.state == kCellSuccess) {
      EXPECT_TRUE(Stored(c.serial) == c.image) << c.serial;
    }
    CloseAllSlots();
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(WorkerRoad, HeaderIndexHasAtLeastThreeDigits) {
  // 1001 chunks of header alone, 20020 bytes, give the indexes 0 to 1000. The last one needs four
  // digits and must not be cut to three.
  SetImage(phonesim::MakeImage(std::vector<uint32_t>(1001, 0), 6));
  const int slot = Plug("MANY");
  RunWorker(slot);
  EXPECT_EQ(CellState(slot), kCellSuccess);
  const Strings debug = Debug();
  ASSERT_EQ(debug.size(), 6u * 1001);
  const char* expected[] = {"000", "001", "099", "999", "1000"};
  const size_t at[] = {0, 1, 99, 999, 1000};
  // Each chunk prints six lines, so the index line of chunk n is debug[6 * n].
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(debug[6 * at[k]], std::string("//**********Fastboot_header index:") + expected[k] +
                                    "***********************************//\r\n");
}

// M46 gets the answer No on purpose: if the question were wrongly asked there, the run would fail.
// MNOYES and MNONO differ in nothing but the answer, which then decides the state.
TEST_F(WorkerRoad, MemoryFlagDecidesWithBoxes) {
  struct Case {
    const char* serial;
    const char* args;
    const char* fault;  // control command, or null
    int answer;
    std::vector<std::string> boxes;  // texts
    const char* debugLine;           // or null
    int32_t state;
  } cases[] = {
      {"M44", "mem=4+4", nullptr, IDYES, {"The phone memory is error"},
       "\n=============The phone memory is 4+4===============", kCellFail},
      {"M46", "mem=4+6", nullptr, IDNO, {}, nullptr, kCellSuccess},
      {"MNOYES", "mem=none", nullptr, IDYES, {kQuestion}, nullptr, kCellSuccess},
      {"MNONO", "mem=none", nullptr, IDNO, {kQuestion}, nullptr, kCellFail},
      {"MINFO", "mem=4+6", "fault MINFO fail oem", IDYES, {}, "\n=============Get Phone info failed===============",
       kCellFail},
  };
  for (const Case& c : cases) {
    {
      std::lock_guard<std::mutex> hold(g_lock);
      g_boxes.clear();
      g_debug.clear();
      g_answer = c.answer;
    }
    g_window.Reset();
    const int slot = Plug(c.serial, c.args);
    // The fault names its phone by serial, so it is set after Plug has added the phone.
    if (c.fault) {
      ASSERT_TRUE(control.Run(c.fault));
    }
    RunWorker(slot);
    EXPECT_EQ(CellState(slot), c.state) << c.serial;
    EXPECT_EQ(Repaints(slot), (c.state == kCellSuccess ? kSucceeded : kFailed)) << c.serial;
    const std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), c.boxes.size()) << c.serial;
    for (size_t k = 0; k < boxes.size(); ++k) {
      EXPECT_EQ(boxes[k].text, c.boxes[k]) << c.serial;
      if (boxes[k].text == kQuestion) {
        EXPECT_EQ(boxes[k].caption, "FastbootDlg");
        EXPECT_EQ(boxes[k].type, static_cast<UINT>(MB_YESNO)) << "Yes and No, no icon";
      } else {
        EXPECT_EQ(boxes[k].caption, StationAppName());
        EXPECT_EQ(boxes[k].type, static_cast<UINT>(MB_OK));
      }
      // The worker sets FAIL only after the box is closed, so the cell still shows DOWNLOAD here.
      EXPECT_EQ(boxes[k].watchedState, kCellDownload) << "the box holds the worker";
    }
    if (c.debugLine) {
      EXPECT_TRUE(HasDebugLine(c.debugLine)) << c.serial;
    }
    const Strings log = control.Log(c.serial);
    if (c.state == kCellSuccess) {
      EXPECT_EQ(log, Join({"oem device-info"}, FlashCommands(image_))) << c.serial;
    } else {
      // No erase is in the log, so a phone refused at the memory check keeps its contents.
      EXPECT_EQ(log, Strings{"oem device-info"}) << c.serial << ": nothing after the memory check";
    }
    CloseAllSlots();
  }
#ifndef _WIN32
  // Under Windows the name comes from the test program's own file, so the fixed text is checked
  // natively only.
  EXPECT_EQ(std::string(StationAppName()), "Quarnet");
#endif
}

// A boot loader that asks for less than the whole chunk is sent that much
// (the engine's rule), but the phone does not hold the image: it fails,
// with nothing flashed after that download.
TEST_F(WorkerRoad, ChunkTakenOnlyInPartFailsThePhone) {
  // In PARTLAST the limit of 4116 equals the first chunk's full size, so that chunk passes and is
  // flashed. The second, 100020 bytes, is then cut to 4116, which makes chunk 1 the failing one.
  struct Case {
    const char* serial;
    const char* fault;
    unsigned chunk;  // index of the chunk taken in part
    unsigned took, size;
    Strings flash;  // after "oem device-info"
  } cases[] = {
      {"PART1", "partial 1000", 0, 1000, 4116, {"erase:all", "download:00001014"}},
      {"PART0", "partial 0", 0, 0, 4116, {"erase:all", "download:00001014"}},
      {"PARTLAST", "partial 4116", 1, 4116, 100020,
       {"erase:all", "download:00001014", "flash:raw", "download:000186b4"}},
  };
  for (const Case& c : cases) {
    {
      std::lock_guard<std::mutex> hold(g_lock);
      g_debug.clear();
    }
    g_window.Reset();
    const int slot = Plug(c.serial);
    ASSERT_TRUE(control.Run(std::string("fault ") + c.serial + " " + c.fault));
    RunWorker(slot);
    EXPECT_EQ(CellState(slot), kCellFail) << c.serial;
    EXPECT_EQ(Repaints(slot), kFailed) << c.serial;
    // The last entry is the short download: no "flash:raw" may follow it.
    EXPECT_EQ(control.Log(c.serial), Join({"oem device-info"}, c.flash)) << c.serial;
    char line[128];
    std::snprintf(line, sizeof line, "\n=============Chunk %03u: the phone took %u of %u bytes===============", c.chunk,
                  c.took, c.size);
    EXPECT_TRUE(HasDebugLine(line)) << c.serial << ": " << line;
    EXPECT_TRUE(Boxes().empty()) << c.serial;
    CloseAllSlots();
  }
}

// With the MES on, only exactly 15 decimal digits pass as an IMEI, from the
// scanner (taken and emptied in one step) or from the phone.
TEST_F(WorkerRoad, ImeiMustBeFifteenDigits) {
  // SCANABC, GETABC and GETXML are 15 characters long, so they fail on the digits and not on the
  // length. GETFAIL has a good IMEI, but the phone refuses the query.
  struct Case {
    const char* serial;
    bool scan;
    const char* imei;  // scanned text, or the phone's IMEI
    const char* fault;
    bool ok;
  } cases[] = {
      {"SCAN14", true, "86000000000001", nullptr, false},
      {"SCAN15", true, "860000000000015", nullptr, true},
      {"SCANABC", true, "86000000000001A", nullptr, false},
      {"SCANNONE", true, "", nullptr, false},
      {"GET14", false, "86000000000002", nullptr, false},
      {"GET15", false, "860000000000025", nullptr, true},
      {"GET16", false, "8600000000000261", nullptr, false},
      {"GETABC", false, "86000000000002B", nullptr, false},
      {"GETXML", false, "8600000</ID>027", nullptr, false},
      {"GETFAIL", false, "860000000000028", "fault GETFAIL fail getvar:", false},
  };
  for (const Case& c : cases) {
    MesWithScanner(c.scan);
    {
      std::lock_guard<std::mutex> hold(g_lock);
      g_boxes.clear();
    }
    g_window.Reset();
    const int slot = Plug(c.serial, c.scan ? "" : std::string("imei=") + c.imei);
    if (c.fault) {
      ASSERT_TRUE(control.Run(c.fault));
    }
    // Set before the worker starts, because the worker takes the text as its first step and does
    // not wait for a scan.
    if (c.scan) ScannedImeiSet(c.imei);
    const size_t requests = messim::ReadLog().size();
    RunWorker(slot);

    EXPECT_EQ(CellState(slot), c.ok ? kCellSuccess : kCellFail) << c.serial;
    const std::vector<Box> boxes = Boxes();
    const Strings log = control.Log(c.serial);
    // With a scanner the phone itself is not asked, so its log starts with the memory check.
    const Strings query = c.scan ? Strings{} : Strings{"getvar:imei"};
    if (c.scan) {
      EXPECT_EQ(g_window.clears, 1) << c.serial;
      char left[16];
      // The field must be empty even when the scanned text was refused, or the next phone would
      // take it.
      EXPECT_EQ(ScannedImeiGet(left, sizeof left), 0u) << c.serial << ": one scan serves one phone";
    } else {
      EXPECT_EQ(g_window.clears, 0) << c.serial;
    }
    const std::vector<messim::LoggedRequest> all = messim::ReadLog();
    if (c.ok) {
      EXPECT_TRUE(boxes.empty()) << c.serial;
      EXPECT_EQ(log, Join(Join(query, {"oem device-info"}), FlashCommands(image_))) << c.serial;
      // Each accepted case has an IMEI of its own, so the lookup finds the requests of this phone
      // alone.
      const std::vector<messim::LoggedRequest> mine = messim::RequestsFor(std::string("QN") + c.imei);
      ASSERT_EQ(mine.size(), 2u) << c.serial;
      EXPECT_EQ(mine[0].kind, "START");
      EXPECT_EQ(mine[1].kind, "COMPLETE");
      EXPECT_EQ(all.size(), requests + 2);
      // The password set in MesWithScanner must not stand in the START body as plain text.
      EXPECT_EQ(mine[0].Body().find("secret"), std::string::npos);
    } else {
      ASSERT_EQ(boxes.size(), 1u) << c.serial;
      EXPECT_EQ(boxes[0].text, "Read IMEI Failed...");
      EXPECT_EQ(boxes[0].caption, StationAppName());
      EXPECT_EQ(log, query) << c.serial << ": nothing after the IMEI";
      // An IMEI that is refused ends the run before START, so the log has not grown.
      EXPECT_EQ(all.size(), requests) << c.serial << ": no MES request";
    }
    CloseAllSlots();
  }
}

TEST_F(WorkerRoad, StartRefusalShowsTheMessageAndFails) {
  MesWithScanner(false);
  const int slot = Plug("STARTNO", "imei=860000000000031");
  RunWorker(slot);
  EXPECT_EQ(CellState(slot), kCellFail);
  EXPECT_EQ(Repaints(slot), kFailed);
  const std::vector<Box> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("Not at this station"), std::string::npos) << boxes[0].text;
  // START comes before the memory check, so a refused unit has seen nothing but the IMEI query.
  EXPECT_EQ(control.Log("STARTNO"), Strings{"getvar:imei"});
  const auto mine = messim::RequestsFor("QN860000000000031");
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].kind, "START");
}

TEST_F(WorkerRoad, CompleteRefusalShowsSuccessThenFail) {
  MesWithScanner(false);
  const int slot = Plug("DONENO", "imei=860000000000032");
  RunWorker(slot);
  EXPECT_EQ(CellState(slot), kCellFail);
  // SUCCESS is painted before COMPLETE is called, and the refusal then adds FAIL as a third
  // repaint.
  EXPECT_EQ(Repaints(slot), (std::vector<int32_t>{kCellDownload, kCellSuccess, kCellFail}));
  const std::vector<Box> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("Unit already done"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(boxes[0].watchedState, kCellSuccess) << "SUCCESS while the box is open";
  // FAIL here speaks of the MES alone; the phone was flashed in full.
  EXPECT_TRUE(Stored("DONENO") == image_);
  const auto mine = messim::RequestsFor("QN860000000000032");
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(mine[1].kind, "COMPLETE");
}

// The window closing: a worker asked to stop ends with FAIL at its next
// step, shows no box and reports no COMPLETE; the phone is SUCCESS only
// while it holds the whole image.
TEST_F(WorkerRoad, StopRequestEndsTheRoadAtItsNextStep) {
  const struct {
    const char* serial;
    const char* imei;
    uint64_t stopAtBytes;  // during the downloads
    bool stopOnSuccess;    // between SUCCESS and COMPLETE
    std::vector<int32_t> repaints;
    bool flashedWhole;
  } cases[] = {
      {"STOPMID", "860000000000051", 8192, false, kFailed, false},
      {"STOPEND", "860000000000052", 0, true, {kCellDownload, kCellSuccess, kCellFail}, true},
  };
  MesWithScanner(false);
  for (const auto& c : cases) {
    g_window.Reset();
    g_window.stopAtBytes = c.stopAtBytes;
    g_window.stopOnSuccess = c.stopOnSuccess;
    const int slot = Plug(c.serial, std::string("imei=") + c.imei);
    RunWorker(slot);
    EXPECT_EQ(CellState(slot), kCellFail) << c.serial;
    EXPECT_EQ(Repaints(slot), c.repaints) << c.serial;
    EXPECT_EQ(Stored(c.serial) == image_, c.flashedWhole) << c.serial;
    if (!c.flashedWhole) {
      EXPECT_LT(control.Log(c.serial).size(), Join({"getvar:imei", "oem device-info"}, FlashCommands(image_)).size())
          << c.serial << ": nothing sent after the stop";
    }
    EXPECT_TRUE(Boxes().empty()) << c.serial;
    const auto mine = messim::RequestsFor(std::string("QN") + c.imei);
    ASSERT_EQ(mine.size(), 1u) << c.serial;
    EXPECT_EQ(mine[0].kind, "START") << c.serial;
    ClearWorkersStop();
  }
}

TEST_F(WorkerRoad, TwoWorkersOneScanOnePhone) {
  MesWithScanner(true);
  const int a = Plug("TWIN1");
  const int b = Plug("TWIN2");
  // One scan for two phones. The first worker to send the message gets the text and the other an
  // empty buffer; thread timing decides which, so the check below accepts both outcomes.
  ScannedImeiSet("860000000000041");
  RunWorkers({a, b});
  const int32_t sa = CellState(a), sb = CellState(b);
  EXPECT_TRUE((sa == kCellSuccess && sb == kCellFail) || (sa == kCellFail && sb == kCellSuccess)) << sa << " " << sb;
  const std::vector<Box> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Read IMEI Failed...");
  // START and COMPLETE of the worker that got the IMEI; the other one stopped before any request.
  EXPECT_EQ(messim::RequestsFor("QN860000000000041").size(), 2u);
}

TEST_F(WorkerRoad, FourPhonesTwoFailTwoSucceedByteExact) {
  // The first chunk is 3145748 bytes with its header, so the unplugging of FOUR3 at 1048576 falls
  // inside its first download.
  SetImage(phonesim::MakeImage({3u * 1024 * 1024, 4096, 300000, 0}, 9));
  const char* serials[] = {"FOUR1", "FOUR2", "FOUR3", "FOUR4"};
  std::vector<int> slots;
  for (const char* s : serials) slots.push_back(Plug(s));
  ASSERT_TRUE(control.Run("fault FOUR2 fail flash:raw"));
  ASSERT_TRUE(control.Run("fault FOUR3 disconnect-at 1048576"));
  RunWorkers(slots);

  for (int k = 0; k < 4; ++k) {
    const std::string serial = serials[k];
    const int slot = slots[k];
    if (serial == "FOUR2" || serial == "FOUR3") {
      EXPECT_EQ(CellState(slot), kCellFail) << serial;
      EXPECT_EQ(Repaints(slot), kFailed) << serial;
      // Neither phone stores anything: FOUR2 has its first "flash:raw" refused, and FOUR3 does not
      // get as far as that command.
      EXPECT_EQ(StoredLength(serial), 0u) << serial;
      continue;
    }
    EXPECT_EQ(CellState(slot), kCellSuccess) << serial;
    EXPECT_EQ(PortCells()[slot].percent.load(), 100) << serial;
    EXPECT_EQ(control.Log(serial), Join({"oem device-info"}, FlashCommands(image_))) << serial;
    EXPECT_TRUE(Stored(serial) == image_) << serial;
  }
  // The FAIL reply ends that phone after its first chunk; nothing is retried.
  EXPECT_EQ(control.Log("FOUR2"), (Strings{"oem device-info", "erase:all", "download:" + Hex8(3u * 1024 * 1024 + 20),
                                           "flash:raw"}));
  // The unplugged phone went during its first download.
  const Strings gone = control.Log("FOUR3");
  // Only the first four entries are compared, so the size is checked as a minimum.
  ASSERT_GE(gone.size(), 4u);
  EXPECT_EQ(Strings(gone.begin(), gone.begin() + 3),
            (Strings{"oem device-info", "erase:all", "download:" + Hex8(3u * 1024 * 1024 + 20)}));
  EXPECT_EQ(gone[3], "! unplugged");
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
