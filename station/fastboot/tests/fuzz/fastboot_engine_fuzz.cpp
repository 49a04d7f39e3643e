// The fastboot engine over a fake USB library whose phone replies what the
// input says. The input is a script, one line per step:
//   R<bytes>      the next bulk-in reply
//   r<d><bytes>   the same after d read timeouts (d a digit)
//   X<code>       a read that fails with that Windows error
//   w<a|n|f|o>    the next write takes all, nothing, fails, or reports more
//   wp<n>         the next write takes only n bytes
//   C<text> Q<text> E<name> V<xx><name>   command, query, queued erase,
//                 queued query into a buffer of 0x<xx> bytes
//   D<hex> S<hex> T<hex>  download of that many bytes by FastbootDownload,
//                 FastbootDownloadSent and TransferCommand
// Properties, for every step whatever the replies:
// - a command or query succeeds only when its replies were INFO lines and
//   then OKAY, after exactly the command was written; a download succeeds
//   only after INFO lines, DATA for n <= size bytes (or OKAY for none),
//   exactly the command and the first n bytes of the data, then INFO lines
//   and OKAY; nothing but the command and the data's start is ever written,
//   and progress is reported for data bytes only;
// - a query's reply, and a queued query's destination, always end inside
//   their buffers (61 bytes, and the size given), and hold the OKAY text
//   only when it fits whole; a failed query leaves them empty;
// - INFO lines set the memory flag by the two texts, the later winning; a
//   failure always leaves a last-error text that ends inside its buffer.
#include "AdbApi.h"
#include "FakeAdb.h"
#include "FastbootActions.h"
#include "FastbootEngine.h"
#include "FuzzCheck.h"
#include "PortSlots.h"
#include "StationMessages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace station;

namespace {

constexpr size_t kMaxData = 0x10000;
constexpr size_t kReplyBuffer = 61;

class ProgressCounter : public MessageSink {
 public:
  LRESULT Send(UINT message, WPARAM, LPARAM lParam) override {
    if (message == WM_PROGRESS) bytes += static_cast<uint64_t>(lParam);
    return 0;
  }
  bool Post(UINT, WPARAM, LPARAM) override { return true; }
  uint64_t bytes = 0;
};

ProgressCounter g_progress;
PortSlot* g_slot = nullptr;
unsigned char g_data[kMaxData];

fakeadb::Interface& Phone() { return fakeadb::State().interfaces[0]; }

std::string CText(const std::string& s) { return s.substr(0, s.find('\0')); }

bool Starts(const std::string& s, const char* p) { return s.compare(0, std::strlen(p), p) == 0; }

// What the replies of one step were, read by the protocol's rules.
struct Replies {
  std::vector<std::string> all;
  size_t pos = 0;
  bool SkipInfo() {
    while (pos < all.size() && all[pos].size() >= 4 && Starts(all[pos], "INFO")) ++pos;
    return pos < all.size();
  }
  bool Next(const char* status) {
    if (!SkipInfo() || all[pos].size() < 4 || !Starts(all[pos], status)) return false;
    ++pos;
    return true;
  }
  bool Done() const { return pos == all.size(); }
};

struct Step {
  size_t delivered;
  size_t written;
  uint64_t progress;
};

Step Mark() { return {Phone().delivered.size(), Phone().written.size(), g_progress.bytes}; }

Replies RepliesSince(const Step& m) {
  Replies r;
  r.all.assign(Phone().delivered.begin() + static_cast<long>(m.delivered), Phone().delivered.end());
  return r;
}

std::string WrittenSince(const Step& m) { return Phone().written.substr(m.written); }

void CheckFailureText(int result) {
  if (result == 0) return;
  const char* e = GetFastbootError();
  FUZZ_CHECK(strnlen(e, kFastbootErrorSize) < static_cast<size_t>(kFastbootErrorSize), "the error text ends inside");
  FUZZ_CHECK(e[0] != '\0', "a failure leaves its text");
}

// The memory flag after the INFO lines among the replies.
int FlagAfter(const std::vector<std::string>& replies, int flag) {
  for (const std::string& r : replies) {
    if (r.size() < 4 || !Starts(r, "INFO")) continue;
    const std::string text = CText(r);
    if (text.find("4+4: true") != std::string::npos) flag = 1;
    if (text.find("4+6: true") != std::string::npos) flag = 2;
  }
  return flag;
}

// A command or query that succeeded: the command alone was written, and its
// replies were INFO lines and OKAY. Gives the OKAY text.
std::string CheckCommandSucceeded(const Step& m, const std::string& command) {
  Replies r = RepliesSince(m);
  FUZZ_CHECK(WrittenSince(m) == command, "a command that succeeded was written whole, alone");
  FUZZ_CHECK(r.Next("OKAY") && r.Done(), "success only on INFO lines and OKAY");
  FUZZ_CHECK(g_progress.bytes == m.progress, "commands report no progress");
  return CText(r.all.back().substr(4));
}

void RunCommand(const std::string& text) {
  const std::string command = CText(text);
  const Step m = Mark();
  int flag = static_cast<int>(text.size() % 3);
  const int start = flag;
  const int r = FastbootCommand(g_slot, 0, command.c_str(), &flag);
  CheckFailureText(r);
  FUZZ_CHECK(flag == FlagAfter(RepliesSince(m).all, start), "INFO lines set the memory flag");
  if (command.size() > static_cast<size_t>(kFastbootReplyMax)) {
    FUZZ_CHECK(r == -1 && WrittenSince(m).empty() && RepliesSince(m).all.empty(), "a long command is not sent");
    return;
  }
  if (r == 0) CheckCommandSucceeded(m, command);
}

void RunQuery(const std::string& text) {
  const std::string command = CText(text);
  const Step m = Mark();
  std::unique_ptr<char[]> reply(new char[kReplyBuffer]);
  std::memset(reply.get(), 'x', kReplyBuffer);
  const int r = FastbootQuery(g_slot, 0, command.c_str(), reply.get());
  CheckFailureText(r);
  FUZZ_CHECK(std::memchr(reply.get(), 0, kReplyBuffer) != nullptr, "a query's reply ends inside its buffer");
  if (r != 0) {
    FUZZ_CHECK(reply[0] == '\0', "a failed query leaves no reply");
    return;
  }
  FUZZ_CHECK(CheckCommandSucceeded(m, command) == reply.get(), "the reply is the OKAY text");
}

// A download of `size` bytes that returned `result` (0 or -1 from
// FastbootDownload, or TransferCommand's count).
void CheckDownload(const Step& m, uint32_t size, int result, bool counted) {
  char command[32];
  std::snprintf(command, sizeof command, "download:%08x", static_cast<unsigned>(size));
  const std::string sent = WrittenSince(m);
  const std::string whole = std::string(command) + std::string(reinterpret_cast<char*>(g_data), size);
  FUZZ_CHECK(whole.compare(0, sent.size(), sent) == 0, "only the command and the data's start are written");
  CheckFailureText(result < 0 ? -1 : 0);
  if (result < 0) return;

  Replies r = RepliesSince(m);
  FUZZ_CHECK(r.SkipInfo(), "a download that succeeded had an answer");
  uint64_t n = 0;
  if (Starts(r.all[r.pos], "DATA")) {
    n = std::strtoul(CText(r.all[r.pos]).c_str() + 4, nullptr, 16);
  } else {
    FUZZ_CHECK(Starts(r.all[r.pos], "OKAY"), "a download goes on only on DATA or OKAY");
  }
  ++r.pos;
  FUZZ_CHECK(n <= size, "never more than asked for");
  FUZZ_CHECK(r.Next("OKAY") && r.Done(), "a download ends on OKAY");
  FUZZ_CHECK(sent == whole.substr(0, std::strlen(command) + n), "exactly the command and the bytes the phone asked for");
  FUZZ_CHECK(g_progress.bytes - m.progress == n, "progress counts the data bytes");
  if (counted) FUZZ_CHECK(static_cast<uint64_t>(result) == n, "the count returned is the bytes sent");
}

void RunDownload(const std::string& hex, char how) {
  const uint32_t size = static_cast<uint32_t>(std::strtoul(CText(hex).c_str(), nullptr, 16) % (kMaxData + 1));
  const Step m = Mark();
  if (how == 'T') {
    char command[32];
    std::snprintf(command, sizeof command, "download:%08x", static_cast<unsigned>(size));
    CheckDownload(m, size, TransferCommand(command, g_slot, 0, g_data, size, nullptr, nullptr), true);
  } else if (how == 'S') {
    CheckDownload(m, size, FastbootDownloadSent(g_slot, 0, g_data, size), true);
  } else {
    CheckDownload(m, size, FastbootDownload(g_slot, 0, g_data, size), false);
  }
}

int RunQueue(FastbootAction* head) {
  int r = 0;
  while (head && r == 0) r = RunNextAction(&head, g_slot, 0);
  FreeActions(head);
  return r;
}

void RunErase(const std::string& name) {
  const Step m = Mark();
  FastbootAction* head = AllocateAction();
  FUZZ_CHECK(head && QueueErase(head, CText(name).c_str()) == head, "an erase fills the first action");
  const int r = RunQueue(head);
  CheckFailureText(r);
  if (r == 0) CheckCommandSucceeded(m, ("erase:" + CText(name)).substr(0, 63));
}

void RunQueuedQuery(const std::string& text) {
  const size_t size = text.size() >= 2 ? 1 + std::strtoul(text.substr(0, 2).c_str(), nullptr, 16) % 64 : 16;
  const std::string variable = CText(text.size() >= 2 ? text.substr(2) : text);
  const Step m = Mark();
  std::unique_ptr<char[]> dest(new char[size]);
  std::memset(dest.get(), 'x', size);
  FastbootAction* head = AllocateAction();
  FUZZ_CHECK(QueueQuery(head, variable.c_str(), static_cast<int>(size & 1), static_cast<uint32_t>(size),
                        dest.get()) == head,
             "a query fills the first action");
  const int r = RunQueue(head);
  FUZZ_CHECK(std::memchr(dest.get(), 0, size) != nullptr, "a queued query's destination ends inside it");
  if (r != 0) {
    CheckFailureText(r);
    FUZZ_CHECK(dest[0] == '\0', "a failed query leaves an empty destination");
    return;
  }
  const std::string reply = CheckCommandSucceeded(m, ("getvar:" + variable).substr(0, 63));
  if (reply.size() < size) {
    FUZZ_CHECK(reply == dest.get(), "a reply that fits is copied whole");
  } else {
    for (size_t i = 0; i < size; ++i) FUZZ_CHECK(dest[i] == '\0', "a reply that does not fit is not copied");
  }
}

void Queue(const std::string& line) {
  fakeadb::Interface& phone = Phone();
  const char kind = line[0];
  const std::string rest = line.substr(1);
  if (kind == 'R') phone.reads.push_back({rest, 0, 0});
  if (kind == 'r' && !rest.empty()) phone.reads.push_back({rest.substr(1), (rest[0] & 0xff) % 10, 0});
  if (kind == 'X') {
    const uint32_t code = static_cast<uint32_t>(std::strtoul(CText(rest).c_str(), nullptr, 10));
    phone.reads.push_back({"", 0, code ? code : 31u});
  }
  if (kind == 'w' && !rest.empty()) {
    using O = fakeadb::WriteOutcome;
    O o;
    o.kind = rest[0] == 'n' ? O::kNothing : rest[0] == 'f' ? O::kFail : rest[0] == 'o' ? O::kOverReport
             : rest[0] == 'p' ? O::kPart : O::kAll;
    o.part = static_cast<uint32_t>(std::strtoul(CText(rest.substr(1)).c_str(), nullptr, 10) % 5000);
    phone.writeOutcomes.push_back(o);
  }
}

void Run(const std::string& line) {
  const std::string rest = line.substr(1);
  switch (line[0]) {
    case 'C': RunCommand(rest); break;
    case 'Q': RunQuery(rest); break;
    case 'D':
    case 'S':
    case 'T': RunDownload(rest, line[0]); break;
    case 'E': RunErase(rest); break;
    case 'V': RunQueuedQuery(rest); break;
    default: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (size_t i = 0; i < kMaxData; ++i) g_data[i] = static_cast<unsigned char>(i * 31 + 7);
  fakeadb::Reset();
  fakeadb::AddPhone("FUZZ0");
  if (!BindAdbApi(fakeadb::Resolve)) std::abort();
  ScanInterfaces(AcceptAnyInterface);
  g_slot = &PortSlots()[0];
  if (!g_slot->name) std::abort();
  SetMessageSink(&g_progress);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_progress.bytes = 0;

  std::vector<std::string> lines;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (size_t start = 0; start < text.size();) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    if (nl > start) lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  for (const std::string& l : lines) Queue(l);
  int steps = 0;
  for (const std::string& l : lines)
    if (std::strchr("CQDSTEV", l[0]) && ++steps <= 24) Run(l);
  // What the input allocated goes with it, for the fuzzer's leak check.
  fakeadb::ClearTraffic(Phone());
  return 0;
}
