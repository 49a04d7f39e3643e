// The bridge's registration, binding and test methods in a real JVM,
// against a fake backend that records calls, and against the real one.
#include <functional>

#include "BackendLookups.h"
#include "CitFixture.h"

namespace {

using standin::LogLine;

LogLine Cit(const std::string& text) { return {6, "CITJni", text}; }

// The fake backend's control functions, from the same loaded library.
struct Fake {
  void* handle = dlopen(FAKE_BACKEND_PATH, RTLD_NOW);
  void (*reset)() = reinterpret_cast<void (*)()>(dlsym(handle, "fake_reset"));
  void (*setResult)(const char*, int) = reinterpret_cast<void (*)(const char*, int)>(dlsym(handle, "fake_set_result"));
  void (*setFill)(const char*, int) = reinterpret_cast<void (*)(const char*, int)>(dlsym(handle, "fake_set_fill"));
  const char* (*takeCalls)() = reinterpret_cast<const char* (*)()>(dlsym(handle, "fake_take_calls"));
  void (*setInputSizes)(int, int) = reinterpret_cast<void (*)(int, int)>(dlsym(handle, "fake_set_input_sizes"));
  Fake() { reset(); }
  ~Fake() { dlclose(handle); }
};

class Bridge : public CitFixture {
 public:
  Fake fake;

 protected:
  void SetUp() override {
    CitFixture::SetUp();
    // The base SetUp creates the object and unbinds first; then the link must be in place before
    // native_Init opens it.
    UseBackend(FAKE_BACKEND_PATH);
    // A 1 requires that each of the 17 lookups succeeded, so the tests start with no unset entry
    // among them.
    ASSERT_EQ(Int("native_Init", "()I"), 1);
    log.Clear();
  }
};

// A to C are the bridge's own groups. D is the rule of GetNandMaker: success from 0 up, with a
// line on failure.
enum Group { A, B, C, D };

// The arguments are built by a function because arrays need the running test's environment, and so
// that each call gets fresh ones.
struct Row {
  const char* method;
  const char* sig;
  Group group;
  const char* backend;
  std::function<std::vector<jvalue>(Bridge&)> args;
  const char* recorded;   // the backend's arguments as the fake records them
  const char* failWord;   // groups B and D
};

// States the expected mapping independently of the bridge. For a backend result of -2, groups A, B
// and D give 0 and C gives 1; for 123456, A and B give 0 while C and D give 1.
int Mapped(Group g, int r) {
  switch (g) {
    case A:
    case B: return r == 0 ? 1 : 0;
    case C: return r != -1 ? 1 : 0;
    case D: return r >= 0 ? 1 : 0;
  }
  // None of the groups gives this value, so a group without a case would show up as a mismatch.
  return -99;
}

}  // namespace

TEST_F(Bridge, ResultMappingOfEveryTestMethod) {
  const auto none = [](Bridge&) { return std::vector<jvalue>{}; };
  const Row rows[] = {
      {"native_SetFlashLight", "(I)I", A, "ft_cit_leds_flash_light", [](Bridge&) { return std::vector<jvalue>{I(7)}; }, "7", nullptr},
      {"native_SetMusicLight", "(I)I", A, "ft_cit_leds_muisc_light", [](Bridge&) { return std::vector<jvalue>{I(-2)}; }, "-2", nullptr},
      {"native_SetKeyboardLight", "(I)I", A, "ft_cit_leds_kb_light", [](Bridge&) { return std::vector<jvalue>{I(48)}; }, "48", nullptr},
      {"native_SetBatteryLight", "(IIII)I", A, "ft_cit_leds_battery_light",
       [](Bridge&) { return std::vector<jvalue>{I(0xFF00), I(1), I(2), I(3)}; }, "65280,1,2,3", nullptr},
      {"native_AudioLoopTest", "(II)I", A, "ft_cit_audio_loop", [](Bridge&) { return std::vector<jvalue>{I(4), I(9)}; }, "4,9", nullptr},
      {"native_AudioLoopgsmTest", "(II)I", A, "ft_cit_audio_loop_gsm", [](Bridge&) { return std::vector<jvalue>{I(0), I(4)}; }, "0,4", nullptr},
      {"native_SetBackLight", "(I)I", B, "ft_cit_leds_bg_light", [](Bridge&) { return std::vector<jvalue>{I(5)}; }, "5", "SetBackLight"},
      {"native_AdjustTP", "()I", B, "ft_cit_AdjustTp", none, "", "AdjustTP"},
      {"native_SetVibratorOn", "()I", B, "ft_cit_vibration_start", none, "", "SetVibratorOn"},
      {"native_SetVibratorOff", "()I", B, "ft_cit_vibration_stop", none, "", "SetVibratorOff"},
      {"native_onOpenWifiTest", "()I", C, "ft_wifi_hw_open", none, "", nullptr},
      {"native_onCloseWifiTest", "()I", C, "ft_wifi_hw_close", none, "", nullptr},
      {"native_onSendWifiTest", "(I[B[B)I", C, "ft_wifi_hw_tx",
       [](Bridge& b) {
         b.fake.setInputSizes(4, 3);
         return std::vector<jvalue>{I(6), L(b.Bytes("abc", 4)), L(b.Bytes("de", 3))};
       },
       "6,\"abc\",\"de\"", nullptr},
      {"native_onReceiveWifiTest", "([B[B)I", C, "ft_wifi_hw_rx",
       [](Bridge& b) {
         b.fake.setInputSizes(3, 0);
         return std::vector<jvalue>{L(b.Bytes("in", 3)), L(b.Bytes("", 128))};
       },
       "\"in\",buf", nullptr},
      {"native_onUpdateWifiTest", "([B)I", C, "ft_wifi_hw_rx_updata",
       [](Bridge& b) { return std::vector<jvalue>{L(b.Bytes("", 200))}; }, "buf", nullptr},
      {"native_GetNandMaker", "([B)I", D, "ft_cit_nand_maker",
       [](Bridge& b) { return std::vector<jvalue>{L(b.Bytes("", 128))}; }, "buf", "GetNandMaker"},
  };
  for (const Row& row : rows) {
    for (int r : {0, 1, -1, -2, 123456}) {
      fake.setResult(row.backend, r);
      log.Clear();
      jint got = Int(row.method, row.sig, row.args(*this));
      EXPECT_EQ(got, Mapped(row.group, r)) << row.method << " backend " << r;
      EXPECT_EQ(fake.takeCalls(), std::string(row.backend) + "(" + row.recorded + ")\n") << row.method;
      std::vector<LogLine> want;
      bool failed = (row.group == B && r != 0) || (row.group == D && r < 0);
      if (failed) {
        want.push_back(Cit("[" + std::to_string(r) + "--com_citjni_" + row.failWord + "] call " + row.failWord +
                           " function failed!\n"));
      }
      EXPECT_EQ(log.Lines(), want) << row.method << " backend " << r;
    }
  }
}

TEST_F(Bridge, MemoryTestPassesTheLowHalfAndNeverANegative) {
  // The full value is 4294967301; dropping the upper 32 bits leaves 5.
  const jlong highOneLowFive = (jlong{1} << 32) | 5;
  // The backend result is independent of the size passed. A size of -1 has its low 32 bits set and
  // arrives as -1, while 0x80000000 is positive as a jlong but becomes the lowest int.
  struct { jlong in; const char* passed; int backend; jlong out; } cases[] = {
      {highOneLowFive, "5", 123456, 123456},
      {highOneLowFive, "5", -7, -1},
      {0, "0", 0, 0},
      {-1, "-1", 2147483647, 2147483647},
      {jlong{0x80000000}, "-2147483648", -1, -1},
  };
  for (const auto& c : cases) {
    fake.setResult("ft_cit_mem_test", c.backend);
    EXPECT_EQ(Long("native_MemoryDDRTest", "(J)J", {J(c.in)}), c.out) << c.in;
    EXPECT_EQ(fake.takeCalls(), std::string("ft_cit_mem_test(") + c.passed + ")\n");
  }
  // This holds for the failing results -7 and -1 too: the memory test logs just an unset entry.
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(Bridge, OutputArraysAreCopiedBackOnlyOnSuccess) {
  fake.setFill("HYNIX\0", 6);
  jbyteArray nand = Bytes("old", 130);
  fake.setResult("ft_cit_nand_maker", -1);
  EXPECT_EQ(Int("native_GetNandMaker", "([B)I", {L(nand)}), 0);
  EXPECT_EQ(Content(nand).substr(0, 4), std::string("old\0", 4));
  fake.setResult("ft_cit_nand_maker", 5);
  EXPECT_EQ(Int("native_GetNandMaker", "([B)I", {L(nand)}), 1);
  EXPECT_EQ(Content(nand).substr(0, 6), std::string("HYNIX\0", 6));

  jbyteArray in = Bytes("in", 3), out = Bytes("", 128);
  fake.setInputSizes(3, 3);
  fake.setResult("ft_wifi_hw_rx", -1);
  EXPECT_EQ(Int("native_onReceiveWifiTest", "([B[B)I", {L(in), L(out)}), 0);
  EXPECT_EQ(Content(out), std::string(128, '\0'));
  fake.setResult("ft_wifi_hw_rx", -2);
  EXPECT_EQ(Int("native_onReceiveWifiTest", "([B[B)I", {L(in), L(out)}), 1);
  EXPECT_EQ(Content(out).substr(0, 5), "HYNIX");
  EXPECT_EQ(Content(in), std::string("in\0", 3));  // inputs never come back

  jbyteArray a = Bytes("ab", 3), b = Bytes("cd", 3);
  EXPECT_EQ(Int("native_onSendWifiTest", "(I[B[B)I", {I(1), L(a), L(b)}), 1);
  EXPECT_EQ(Content(a), std::string("ab\0", 3));
  EXPECT_EQ(Content(b), std::string("cd\0", 3));

  jbyteArray upd = Bytes("", 128);
  fake.setResult("ft_wifi_hw_rx_updata", -1);
  EXPECT_EQ(Int("native_onUpdateWifiTest", "([B)I", {L(upd)}), 0);
  EXPECT_EQ(Content(upd), std::string(128, '\0'));
  fake.setResult("ft_wifi_hw_rx_updata", 0);
  EXPECT_EQ(Int("native_onUpdateWifiTest", "([B)I", {L(upd)}), 1);
  EXPECT_EQ(Content(upd).substr(0, 5), "HYNIX");
}

// The backend gets no length: an array that is missing or shorter than
// what the backend may write is refused before the call.
TEST_F(Bridge, NullOrShortArraysAreRefusedWithoutACall) {
  // Empties the record so that the comparisons below see just calls made by this test.
  fake.takeCalls();
  // The two sizes sit on either side of the limit: 127 bytes is refused as an output and 128 is
  // accepted.
  jbyteArray shortOut = Bytes("", 127), ok = Bytes("", 128);
  // Methods with two arrays pair a bad one with a good one, in both positions, so a missing check
  // on either would let the call through.
  struct { const char* method; const char* sig; std::vector<jvalue> args; } cases[] = {
      {"native_GetNandMaker", "([B)I", {L(nullptr)}},
      {"native_GetNandMaker", "([B)I", {L(shortOut)}},
      {"native_onUpdateWifiTest", "([B)I", {L(shortOut)}},
      {"native_onUpdateWifiTest", "([B)I", {L(nullptr)}},
      {"native_onReceiveWifiTest", "([B[B)I", {L(ok), L(shortOut)}},
      {"native_onReceiveWifiTest", "([B[B)I", {L(nullptr), L(ok)}},
      {"native_onSendWifiTest", "(I[B[B)I", {I(1), L(ok), L(nullptr)}},
      {"native_onSendWifiTest", "(I[B[B)I", {I(1), L(nullptr), L(ok)}},
  };
  for (auto& c : cases) {
    EXPECT_EQ(Int(c.method, c.sig, c.args), 0) << c.method;
    EXPECT_STREQ(fake.takeCalls(), "") << c.method;
  }
  // A refused array is silent, unlike an unset entry in the methods that log one.
  EXPECT_TRUE(log.Lines().empty());
}

// Inputs carry no minimum: empty arrays reach the backend as they are.
TEST_F(Bridge, EmptyInputArraysAreHandedOver) {
  jbyteArray first = Bytes("", 0), second = Bytes("", 0), out = Bytes("", 128);
  fake.setInputSizes(0, 0);
  EXPECT_EQ(Int("native_onSendWifiTest", "(I[B[B)I", {I(2), L(first), L(second)}), 1);
  EXPECT_STREQ(fake.takeCalls(), "ft_wifi_hw_tx(2,\"\",\"\")\n");
  EXPECT_EQ(Int("native_onReceiveWifiTest", "([B[B)I", {L(first), L(out)}), 1);
  EXPECT_STREQ(fake.takeCalls(), "ft_wifi_hw_rx(\"\",buf)\n");
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(Bridge, UnsetEntriesAnswerWithTheirNullLines) {
  // Unbinding clears the entries, while the loaded fake remains available for the check at the
  // end.
  ASSERT_EQ(Int("native_Fini", "()I"), 1);
  log.Clear();
  // Large enough to be accepted as an output. A shorter array would be refused before the entry is
  // looked at, and the expected null line would not appear.
  jbyteArray buf = Bytes("", 128);
  // A null line means that the method must stay silent, which is the case for the six methods of
  // group A.
  struct { const char* method; const char* sig; std::vector<jvalue> args; jint result; const char* line; } cases[] = {
      {"native_SetFlashLight", "(I)I", {I(1)}, 0, nullptr},
      {"native_SetMusicLight", "(I)I", {I(1)}, 0, nullptr},
      {"native_SetKeyboardLight", "(I)I", {I(1)}, 0, nullptr},
      {"native_SetBatteryLight", "(IIII)I", {I(1), I(0), I(0), I(0)}, 0, nullptr},
      {"native_AudioLoopTest", "(II)I", {I(1), I(1)}, 0, nullptr},
      {"native_AudioLoopgsmTest", "(II)I", {I(1), I(1)}, 0, nullptr},
      {"native_SetBackLight", "(I)I", {I(1)}, 0, "[com_citjni--com_citjni_SetBackLight] SetBackLight pointer is null!\n"},
      {"native_AdjustTP", "()I", {}, 0, "[com_citjni--com_citjni_AdjustTP] AdjustTP pointer is null!\n"},
      {"native_SetVibratorOn", "()I", {}, 0, "[com_citjni--com_citjni_SetVibratorOn] SetVibratorOn pointer is null!\n"},
      {"native_SetVibratorOff", "()I", {}, 0, "[com_citjni--com_citjni_SetVibratorOff] SetVibratorOff pointer is null!\n"},
      {"native_GetNandMaker", "([B)I", {L(buf)}, 0, "[com_citjni--com_citjni_GetNandMaker] GetNandMaker pointer is null!\n"},
      {"native_onOpenWifiTest", "()I", {}, 0,
       "[com_citjni--com_citjni_onOpenWifiTest] com_citjni_onOpenWifiTest pointer is null!\n"},
      {"native_onSendWifiTest", "(I[B[B)I", {I(1), L(buf), L(buf)}, 0,
       "[com_citjni--com_citjni_onSendWifiTest] com_citjni_onSendWifiTest pointer is null!\n"},
      {"native_onReceiveWifiTest", "([B[B)I", {L(buf), L(buf)}, 0,
       "[com_citjni--com_citjni_onReceiveWifiTest] com_citjni_onReceiveWifiTest pointer is null!\n"},
      {"native_onUpdateWifiTest", "([B)I", {L(buf)}, 0,
       "[com_citjni--com_citjni_onUpdateWifiTest] com_citjni_onUpdateWifiTest pointer is null!\n"},
      {"native_onCloseWifiTest", "()I", {}, 0,
       "[com_citjni--com_citjni_onCloseWifiTest] com_citjni_onCloseWifiTest pointer is null!\n"},
  };
  for (auto& c : cases) {
    log.Clear();
    EXPECT_EQ(Int(c.method, c.sig, c.args), c.result) << c.method;
    std::vector<LogLine> want;
    if (c.line) want.push_back(Cit(c.line));
    EXPECT_EQ(log.Lines(), want) << c.method;
  }
  log.Clear();
  // Checked apart from the table because it returns a jlong and answers -1 instead of 0.
  EXPECT_EQ(Long("native_MemoryDDRTest", "(J)J", {J(5)}), -1);
  EXPECT_EQ(log.Lines(),
            std::vector<LogLine>{Cit("[com_citjni--com_citjni_MemoryDDRTest] MemoryDDRTest pointer is null!\n")});
  // The record was not read inside the loop, so this covers the whole test.
  EXPECT_STREQ(fake.takeCalls(), "");
}

TEST_F(Bridge, FiniTwiceGivesOneThenZero) {
  // SetUp bound the fake once, so one call is enough to unbind it. It logs nothing, which leaves
  // the second call's line as the single one expected.
  EXPECT_EQ(Int("native_Fini", "()I"), 1);
  EXPECT_EQ(Int("native_Fini", "()I"), 0);
  EXPECT_EQ(log.Lines(), std::vector<LogLine>{Cit("[com_citjni--com_citjni_Fini] the ac is null!\n")});
}

// Binds nothing in SetUp, so each test can prepare the root and choose the library before
// native_Init.
class RealBackend : public CitFixture {};

TEST_F(RealBackend, InitLogsTheMissingNamesAndTheBacklightWorks) {
  UseBackend(VARNOC_PATH);
  // Both files must exist before the backlight call, which writes to each of them.
  root.MakeNode("/sys/class/leds/lcd-backlight/brightness");
  root.MakeNode("/sys/devices/virtual/graphics/fb0/blank");
  // The result is 0 because of the absent names, yet the calls below show that the exported ones
  // were bound.
  EXPECT_EQ(Int("native_Init", "()I"), 0);
  EXPECT_EQ(log.Texts(), RealBackendInitLines(root.At("/system/lib/libvarnoc.so"), nullptr));
  log.Clear();
  // The backend's 0 for success becomes a 1 for the application.
  EXPECT_EQ(Int("native_SetBackLight", "(I)I", {I(5)}), 1);
  EXPECT_EQ(root.Read("/sys/class/leds/lcd-backlight/brightness"), "5");
  EXPECT_EQ(root.Read("/sys/devices/virtual/graphics/fb0/blank"), "0");
  // The real backend lacks this name, so the entry is null and the method answers 0 without a
  // line.
  EXPECT_EQ(Int("native_SetMusicLight", "(I)I", {I(1)}), 0);
  // The backend's own line of the step, nothing from the bridge.
  std::vector<LogLine> backendLine = {{6, "", "ft_cit_leds_bg_light val=5 \n"}};
  EXPECT_EQ(log.Lines(), backendLine);
}

TEST_F(RealBackend, MissingBacklightNodeFailsWithTheBackendsResult) {
  UseBackend(VARNOC_PATH);
  // The result is ignored because it is 0 with this library anyway. No nodes are made in the root,
  // so the entry is bound but the backend has no file to write.
  Int("native_Init", "()I");
  log.Clear();
  EXPECT_EQ(Int("native_SetBackLight", "(I)I", {I(5)}), 0);
  auto texts = log.Texts();
  // Stops the test before back() is used on an empty list.
  ASSERT_FALSE(texts.empty());
  // Just the last line is compared, since the backend may log lines of its own before the bridge
  // reports the result.
  EXPECT_EQ(texts.back(), "[-1--com_citjni_SetBackLight] call SetBackLight function failed!\n");
}

TEST_F(RealBackend, NoLibraryMeansEveryMethodAnswersFailure) {
  // No link was made, so the fixed path does not exist in the root and the open itself fails.
  EXPECT_EQ(Int("native_Init", "()I"), 0);
  auto texts = log.Texts();
  // The three lines are the entry, the loader's error and this message; the count is asserted
  // before index 2 is used.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[2], "[com_citjni--com_citjni_init] Could not open /system/lib/libvarnoc.so !\n");
  EXPECT_EQ(Int("native_SetBackLight", "(I)I", {I(5)}), 0);
  // A failed open leaves no handle behind, so there is nothing to close and the answer is 0.
  EXPECT_EQ(Int("native_Fini", "()I"), 0);
}
