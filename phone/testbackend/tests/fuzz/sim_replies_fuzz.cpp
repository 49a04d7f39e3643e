// The SIM and card-slot steps over any modem replies on the AT channel (a
// pseudo-terminal), and the card-slot switch-on over any read-back of the
// SIM switch file. The modem's script is a list of replies: the first is
// there when the step first reads, each later one comes when the step
// waits, and an empty one is a wait that runs out the step's time.
// Property: each step's result is the one its rules give from the counts
// the reads return (at most 1024 bytes a read): the PIN query and the SIM
// file exchanges fail on the 18-byte reply and on silence and pass on any
// other; the switch-off passes on a first read that is not "no answer" or
// a later non-empty one, logging the first read's first 30 bytes, and
// gives up after six empty retries; the switch-on passes exactly when
// every read-back begins with the digit just written and stops at the
// first one that does not. The modem receives exactly the step's commands,
// and the channel is closed afterwards.
//
// Input: one byte for the step, then replies, each a length byte (below
// 128 the length itself, else 32 bytes for each step above 128) and its
// bytes.
#include <device/Poll.h>
#include <poll.h>
#include <string.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "../SimCommands.h"
#include "../Varnoc.h"
#include "FuzzKit.h"
#include "PtyModem.h"
#include "SeamTrace.h"

namespace {

using namespace simcommands;
// What the terminal holds unread stays well inside its queue.
constexpr size_t kScriptMax = 3000;

testkit::PtyModem* g_modem;
testkit::SeamTrace* g_trace;
std::deque<std::string> g_later;  // replies still to come, one per wait

// The channel as the steps see it: what is queued, what comes at each
// wait, and whether the step's time has run out.
struct Channel {
  std::string queued;
  std::deque<std::string> later;
  bool spent = false;
  int Read(std::string* got = nullptr) {
    if (queued.empty()) return -1;
    const size_t n = std::min<size_t>(queued.size(), 1024);
    if (got) *got = queued.substr(0, n);
    queued.erase(0, n);
    return static_cast<int>(n);
  }
  bool Wait() {
    if (spent) return false;
    std::string next = later.empty() ? "" : later.front();
    if (!later.empty()) later.pop_front();
    if (next.empty()) {
      spent = true;
      return false;
    }
    queued += next;
    return true;
  }
  int Answer() {
    for (;;) {
      const int n = Read();
      if (n != -1 || !Wait()) return n;
    }
  }
};

int Judge(int count) { return count == 18 || count == -1 ? -1 : 1; }

int Detect(Channel c) {
  for (;;) {
    const int n = c.Read();
    if (n == 18) return -1;
    if (n != -1) return 1;
    if (!c.Wait()) return -1;
  }
}

int FileTest(Channel c) {
  const int read = Judge(c.Answer());
  const int update = Judge(c.Answer());
  return read == 1 && update == 1 ? 1 : -1;
}

int SwitchOff(Channel c, std::string* first) {
  if (c.Read(first) != -1) return 1;
  for (int tries = 0; tries < 6; ++tries) {
    c.Wait();
    if (c.Read() >= 1) return 1;
  }
  return 0;
}

// The replies' turns at a wait: the next one, or the time running out.
int ScriptedPoll(pollfd* fds, nfds_t count, int) {
  for (nfds_t i = 0; i < count; ++i) fds[i].revents = 0;
  if (g_later.empty()) return 0;
  const std::string next = g_later.front();
  g_later.pop_front();
  if (next.empty()) return 0;
  g_modem->Reply(next);
  fds[0].revents = POLLIN;
  return 1;
}

void CheckSwitchOn(const std::vector<std::string>& readBacks) {
  const char values[] = "1354";
  int want = 1;
  size_t echoes = 4;
  char first = '\0';
  for (size_t i = 0; i < 4; ++i) {
    const std::string text = i < readBacks.size() ? readBacks[i] : "";
    const std::string echo = std::string("echo ") + values[i] + " > " + kSwitch + " ";
    g_trace->OnShell(echo, [text] { fuzzkit::PutFile(kSwitch, text.data(), text.size()); });
    if (!text.empty()) first = text[0];  // an empty file is a failed read: the buffer stays
    if (want == 1 && first != values[i]) {
      want = -1;
      echoes = i + 1;
    }
  }
  fuzzkit::PutFile(kSwitch, "0", 1);
  g_trace->Clear();
  fuzzkit::Check(ft_cit_cardslot_exchange_on() == want, "the switch-on passes exactly when each value reads back");
  fuzzkit::Check(g_trace->Commands().size() == echoes, "the switch-on stops at the first value not taken");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzkit::Start();
  g_modem = new testkit::PtyModem;
  g_modem->LinkAt(fuzzkit::Root(), "/dev/gsmmux5");
  g_trace = new testkit::SeamTrace;
  device::SetPollHandler(ScriptedPoll);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int step = data[0] % 4;
  std::vector<std::string> replies;
  size_t total = 0;
  for (size_t at = 1; at < size;) {
    const uint8_t b = data[at++];
    size_t length = b < 128 ? b : (b - 127) * 32u;
    length = std::min({length, size - at, kScriptMax - total});
    replies.emplace_back(reinterpret_cast<const char*>(data) + at, length);
    at += length;
    total += length;
  }
  if (step == 3) {
    CheckSwitchOn(replies);
    return 0;
  }

  Channel model;
  if (!replies.empty()) model.queued = replies[0];
  for (size_t i = 1; i < replies.size(); ++i) model.later.push_back(replies[i]);
  g_modem->Discard();
  if (!model.queued.empty()) g_modem->Reply(model.queued);
  g_later = model.later;

  const int freeFd = fuzzkit::LowestFreeFd();
  int result = 0;
  int want = 0;
  std::string sent;
  std::string first;
  switch (step) {
    case 0:
      result = ft_cit_sprsimcard_detect();
      want = Detect(model);
      sent = kCpin;
      break;
    case 1:
      result = ft_cit_sprsimcard_test();
      want = FileTest(model);
      sent = std::string(kRead) + kUpdate;
      break;
    default:
      result = ft_cit_cardslot_exchange_off();
      want = SwitchOff(model, &first);
      sent = kSgmr;
      break;
  }
  const std::vector<standin::LogLine> lines = standin::TakeLogLines();
  fuzzkit::Check(result == want, "the step's result is the one its reads call for");
  fuzzkit::Check(g_modem->Take(sent.size()) == sent, "the modem receives exactly the step's commands");
  fuzzkit::Check(fuzzkit::LowestFreeFd() == freeFd, "the channel is closed afterwards");
  if (step == 2) {
    fuzzkit::Check(lines.size() >= 31, "the switch-off logs the first reply's bytes");
    for (size_t i = 0; i < 30; ++i) {
      const char b = i < first.size() ? first[i] : '\0';
      std::string want = "yyyyy read imei returnvalue ";
      if (b != '\0') want += std::string(1, b) + "\n";
      fuzzkit::Check(lines[1 + i].text == want, "the switch-off logs the first reply's bytes");
    }
  }
  return 0;
}
