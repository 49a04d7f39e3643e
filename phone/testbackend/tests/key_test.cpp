// Key and headset-key tests: the waits go through the sleep seam, the
// devices are event files or FIFOs in the test root, so a test sees every
// look of the five seconds without waiting for them.
#include <gtest/gtest.h>

#include <device/Pipe.h>
#include <device/Poll.h>
#include <device/Thread.h>
#include <errno.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "Capture.h"
#include "EventFiles.h"
#include "SeamTrace.h"
#include "StandardInputClosed.h"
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

// True while the thread is in a read call.
bool InRead(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  return in >> number && number == SYS_read;
}

int OpenDescriptors() {
  int n = 0;
  for (int fd = 0; fd < 1024; ++fd) n += fcntl(fd, F_GETFD) != -1;
  return n;
}

class Keys : public testing::Test {
 protected:
  // The real pipe, thread and poll calls again, whatever a test replaced.
  void TearDown() override {
    device::SetPipeHandler(nullptr);
    device::SetThreadHandler(nullptr);
    device::SetPollHandler(nullptr);
  }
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

// Only the device's open is made not to wait: the reader bodies, which
// have no stop pipe, still wait in their reads for events still to come.
TEST_F(Keys, ReaderBodiesWaitForEventsToCome) {
  struct BodyCase {
    const char* device;
    void (*body)(int*);
    std::vector<Ev> events;
    int value;
  };
  const BodyCase cases[] = {
      {kKeys, ft_cit_key_thread, {{139, 1}, {0, 0}, {139, 0}}, 139},
      {kHeadset, ft_cit_headset_key_thread, {{164, 1}}, 164},
  };
  for (const auto& c : cases) {
    EventFifo fifo(root, c.device);
    ASSERT_TRUE(fifo.Ok());
    result = -1;
    std::atomic<pid_t> readerTid{0};
    std::string out;
    std::thread reader([&] {
      readerTid = static_cast<pid_t>(syscall(SYS_gettid));
      out = StdoutOf([&] { c.body(&result); });
    });
    // Until the reader waits in a read, or gave up without one.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool waiting = false;
    while (!waiting && Load(&result) == -1 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      waiting = readerTid != 0 && InRead(readerTid);
    }
    EXPECT_TRUE(waiting) << c.device;
    fifo.Send(c.events);
    reader.join();
    EXPECT_EQ(result, c.value) << c.device << ": " << out;
    EXPECT_EQ(fifo.OpenCount(), 1) << c.device;
  }
}

TEST_F(Keys, NoStopPipeOrReaderThreadGivesMinusOneAtOnce) {
  root.MakeNode(kKeys, EventBytes({{115, 1}, {0, 0}, {115, 0}}));
  root.MakeNode(kHeadset, EventBytes({{226, 1}}));
  const int before = OpenDescriptors();
  for (const char* failing : {"pipe", "thread"}) {
    device::SetPipeHandler(nullptr);
    device::SetThreadHandler(nullptr);
    if (failing == std::string("pipe")) {
      device::SetPipeHandler([](int*, int) {
        errno = EMFILE;
        return -1;
      });
    } else {
      device::SetThreadHandler([](pthread_t*, void* (*)(void*), void*) { return EAGAIN; });
    }
    for (auto step : {ft_cit_key_get_value, ft_cit_headset_key_get_value}) {
      trace.Clear();
      EXPECT_EQ(step(&result), -1) << failing;
      EXPECT_TRUE(trace.Sleeps().empty()) << failing;
      EXPECT_EQ(OpenDescriptors(), before) << failing;  // a pipe made is closed again
    }
  }
}

// The reader's wait reports its device readable in place of the stop that
// ends the fifth second, and the read meets the end of the file: a failed
// reader, whenever it fails, is never a pass.
TEST_F(Keys, ReaderFailingAfterTheLastLookIsAFailure) {
  root.MakeNode(kKeys);
  root.MakeNode(kHeadset);
  device::SetPollHandler([](pollfd* p, nfds_t n, int) {
    pollfd stop = p[n - 1];
    poll(&stop, 1, 10000);
    for (nfds_t i = 0; i < n; ++i) p[i].revents = 0;
    p[0].revents = POLLIN;
    return 1;
  });
  for (auto step : {ft_cit_key_get_value, ft_cit_headset_key_get_value}) {
    trace.Clear();
    int ret = 99;
    std::string out = StdoutOf([&] { ret = step(&result); });
    EXPECT_EQ(ret, -1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(trace.Sleeps().size(), 5u);
    if (step == ft_cit_key_get_value) {
      EXPECT_EQ(out, "ft_cit_key_get_value::-1\nread_press error\n");
    }
  }
}

// A wait that fails for a signal is made again; any other failure fails
// the read, so the reader never reads its device without watching the
// stop (a blocking read that no stop can end).
TEST_F(Keys, FailedWaitFailsTheReadUnlessASignalCameFirst) {
  struct Case {
    int error;
    int ret, value;
    const char* line;
  };
  const Case cases[] = {{ENOMEM, -1, 0, "read_press error\n"}, {EINTR, 0, 115, "code == ev.code success\n"}};
  for (const auto& c : cases) {
    EventFifo fifo(root, kKeys);
    bool failed = false;
    device::SetPollHandler([&](pollfd* p, nfds_t n, int timeout) {
      if (failed) return poll(p, n, timeout);
      failed = true;
      errno = c.error;
      return -1;
    });
    fifo.Send({{115, 1}, {0, 0}, {115, 0}});
    trace.Clear();
    LetReaderWrite(true);
    int ret = 99;
    std::string out = StdoutOf([&] { ret = ft_cit_key_get_value(&result); });
    EXPECT_EQ(ret, c.ret) << c.error;
    EXPECT_EQ(result, c.value) << c.error;
    EXPECT_EQ(trace.Sleeps().size(), 1u) << c.error;
    EXPECT_NE(out.find(c.line), std::string::npos) << c.error << ": " << out;
    EXPECT_EQ(fifo.OpenCount(), 1) << c.error;
    std::remove(root.At(kKeys).c_str());
  }
}

TEST_F(Keys, DeviceOnDescriptorZeroIsRead) {
  root.MakeNode(kKeys, EventBytes({{139, 1}, {0, 0}, {139, 0}}));
  root.MakeNode(kHeadset, EventBytes({{164, 1}}));
  StdoutOf([&] {
    StandardInputClosed closed;
    ft_cit_key_thread(&result);
    EXPECT_EQ(result, 139);
    EXPECT_FALSE(StandardInputClosed::ZeroOpen());  // closed when done
    ft_cit_headset_key_thread(&result);
    EXPECT_EQ(result, 164);
    EXPECT_FALSE(StandardInputClosed::ZeroOpen());
  });
}

// The kernel writes an event as two longs of time (seconds, microseconds),
// type, code and value: 16 bytes on the 32-bit phone, 24 on a 64-bit
// machine. The readers take such records whole.
TEST_F(Keys, ReadersTakeTheKernelsRecords) {
  auto record = [](uint16_t code, int32_t value) {
    std::string r(2 * sizeof(long), '\0');
    const uint16_t type = EV_KEY;
    r.append(reinterpret_cast<const char*>(&type), 2);
    r.append(reinterpret_cast<const char*>(&code), 2);
    r.append(reinterpret_cast<const char*>(&value), 4);
    return r;
  };
  EXPECT_EQ(record(0, 0).size(), sizeof(void*) == 4 ? 16u : 24u);
  root.MakeNode(kKeys, record(115, 1) + record(0, 0) + record(115, 0));
  root.MakeNode(kHeadset, record(226, 1));
  StdoutOf([&] { ft_cit_key_thread(&result); });
  EXPECT_EQ(result, 115);
  ft_cit_headset_key_thread(&result);
  EXPECT_EQ(result, 226);
}
