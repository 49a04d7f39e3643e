// Key and headset-key tests: the waits go through the sleep seam, the
// devices are event files or FIFOs in the test root, so a test sees every
// look of the five seconds without waiting for them.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "Capture.h"
#include "EventFiles.h"
#include "SeamTrace.h"
#include "TestRoot.h"
#include "Varnoc.h"

namespace {

constexpr char kKeys[] = "/dev/input/event1";
constexpr char kHeadset[] = "/dev/input/event6";

int Load(const int* v) { return __atomic_load_n(v, __ATOMIC_SEQ_CST); }

// Waits until the reader has written the result (bounded).
bool WaitWritten(const int* result) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Load(result) == -1) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class Keys : public testing::Test {
 protected:
  testkit::TestRoot root;
  testkit::SeamTrace trace;
  int result = 12345;
  // At each look the reader is given time to write when `writes`.
  void LetReaderWrite(bool writes) {
    trace.OnSleep([this, writes](unsigned long long) {
      if (writes) {
        EXPECT_TRUE(WaitWritten(&result));
      }
    });
  }
};

struct KeyCase {
  const char* what;
  bool device;
  std::vector<Ev> events;
  int ret;
  int value;
  size_t looks;
  const char* line;  // expected in standard output
};

}  // namespace

// Sequences that end in a key code or a mismatch come through a FIFO, and
// every look waits until the reader has taken them all; sequences that end
// early come from a file, whose end fails the read.
TEST_F(Keys, KeyReaderOutcomes) {
  enum Source { kFifo, kFile, kNone };
  struct Case {
    const char* what;
    Source source;
    std::vector<Ev> events;
    int ret;
    int value;
    size_t looks;
    const char* line;  // expected in standard output
  };
  const Case cases[] = {
      {"press sync release", kFifo, {{115, 1}, {0, 0}, {115, 0}}, 0, 115, 1, "code == ev.code success"},
      {"two-code key", kFifo, {{0x210, 1}, {0, 0}, {0x2fe, 0}, {0x2fe, 1}, {0x210, 0}}, 0, 0x2fe, 1,
       "*val=-1, code=528, ev.code=766,ev.value=0\n"},
      {"two-code key, wrong fourth", kFifo, {{0x210, 1}, {0, 0}, {0x2fe, 0}, {0, 0}, {0x210, 0}}, -1, -1, 5,
       "*val=-1, code=528, ev.code=766,ev.value=0\nft_cit_key_get_value::-1\n"},
      {"other release", kFifo, {{115, 1}, {0, 0}, {116, 0}}, -1, -1, 5,
       "*val=-1, code=115, ev.code=116,ev.value=0\nft_cit_key_get_value::-1\n"},
      {"no event", kFile, {}, -1, 0, 1, "read_press error"},
      {"no release", kFile, {{115, 1}}, -1, 0, 1, "read_release error"},
      {"two-code key cut after three", kFile, {{0x210, 1}, {0, 0}, {0x2fe, 0}}, -1, 0, 1, "read_press error"},
      {"two-code key cut after four", kFile, {{0x210, 1}, {0, 0}, {0x2fe, 0}, {0x2fe, 1}}, -1, 0, 1,
       "read_release error"},
      {"no device", kNone, {}, -1, 0, 1, ""},
  };
  for (const auto& c : cases) {
    std::unique_ptr<EventFifo> fifo;
    if (c.source == kFile) root.MakeNode(kKeys, EventBytes(c.events));
    if (c.source == kFifo) {
      fifo = std::make_unique<EventFifo>(root, kKeys);
      fifo->Send(c.events);
    }
    trace.Clear();
    trace.OnSleep([&](unsigned long long) {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (fifo && fifo->Queued() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (c.value != -1) {
        EXPECT_TRUE(WaitWritten(&result));
      }
    });
    int ret = 99;
    std::string out = StdoutOf([&] { ret = ft_cit_key_get_value(&result); });
    EXPECT_EQ(ret, c.ret) << c.what;
    EXPECT_EQ(result, c.value) << c.what;
    EXPECT_EQ(trace.Sleeps(), std::vector<unsigned long long>(c.looks, 1000000)) << c.what;
    EXPECT_NE(out.find(c.line), std::string::npos) << c.what << ": " << out;
    if (fifo) {
      EXPECT_EQ(fifo->OpenCount(), 1) << c.what;
    }
    fifo.reset();
    std::remove(root.At(kKeys).c_str());
  }
}

TEST_F(Keys, NoKeyWithinFiveSecondsStopsTheReader) {
  EventFifo fifo(root, kKeys);
  ASSERT_TRUE(fifo.Ok());
  // The reader has opened the device and waits on it at every look.
  trace.OnSleep([&](unsigned long long) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (fifo.OpenCount() < 2 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    trace.Note("open " + std::to_string(fifo.OpenCount()));
  });
  std::string out = StdoutOf([&] { EXPECT_EQ(ft_cit_key_get_value(&result), -1); });
  EXPECT_EQ(out, "ft_cit_key_get_value::-1\n");
  EXPECT_EQ(trace.Events().size(), 10u);
  EXPECT_EQ(trace.Events().back(), "open 2");
  EXPECT_EQ(fifo.OpenCount(), 1);  // the reader closed its device and is gone
  fifo.Send({{115, 1}, {0, 0}, {115, 0}});
  EXPECT_EQ(Load(&result), -1);
}

TEST_F(Keys, KeyPressedDuringTheWaitEndsTheTestAtThatLook) {
  EventFifo fifo(root, kKeys);
  int looks = 0;
  trace.OnSleep([&](unsigned long long) {
    if (++looks == 3) {
      fifo.Send({{114, 1}, {0, 0}, {114, 0}});
      EXPECT_TRUE(WaitWritten(&result));
    }
  });
  EXPECT_EQ(ft_cit_key_get_value(&result), 0);
  EXPECT_EQ(result, 114);
  EXPECT_EQ(looks, 3);
  EXPECT_EQ(fifo.OpenCount(), 1);
}

// A stop that comes between press and release ends the reader without
// writing the result.
TEST_F(Keys, StopDuringASequenceWritesNothing) {
  EventFifo fifo(root, kKeys);
  fifo.Send({{115, 1}});
  trace.OnSleep([&](unsigned long long) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (fifo.Queued() > 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  EXPECT_EQ(ft_cit_key_get_value(&result), -1);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(fifo.OpenCount(), 1);
}

TEST_F(Keys, HeadsetReaderTakesTheFirstEventsCode) {
  const KeyCase cases[] = {
      {"key", true, {{226, 1}}, 0, 226, 1, ""},
      {"sync only", true, {{0, 0}}, -1, 0, 1, ""},
      {"no event", true, {}, -1, 0, 1, ""},
      {"no device", false, {}, -1, 0, 1, ""},
  };
  for (const auto& c : cases) {
    if (c.device) root.MakeNode(kHeadset, EventBytes(c.events));
    trace.Clear();
    LetReaderWrite(true);
    EXPECT_EQ(ft_cit_headset_key_get_value(&result), c.ret) << c.what;
    EXPECT_EQ(result, c.value) << c.what;
    EXPECT_EQ(trace.Sleeps().size(), c.looks) << c.what;
    std::remove(root.At(kHeadset).c_str());
  }
  EventFifo fifo(root, kHeadset);
  trace.OnSleep(nullptr);
  std::string out = StdoutOf([&] { EXPECT_EQ(ft_cit_headset_key_get_value(&result), -1); });
  EXPECT_EQ(out, "");  // the headset test prints no last look
  EXPECT_EQ(fifo.OpenCount(), 1);
}

TEST_F(Keys, NullResultStartsNothing) {
  EXPECT_EQ(ft_cit_key_get_value(nullptr), -1);
  EXPECT_EQ(ft_cit_headset_key_get_value(nullptr), -1);
  EXPECT_TRUE(trace.Events().empty());
}

TEST_F(Keys, ReaderBodiesRunOnTheCallersThread) {
  root.MakeNode(kKeys, EventBytes({{139, 1}, {0, 0}, {139, 0}}));
  root.MakeNode(kHeadset, EventBytes({{164, 1}}));
  ft_cit_key_thread(&result);
  EXPECT_EQ(result, 139);
  ft_cit_headset_key_thread(&result);
  EXPECT_EQ(result, 164);
}
