/*
 * Checks the fastboot exchange and the action queue against a fake phone. A test queues the
 * phone's replies in order, makes a call, then compares the result, the bytes written, the
 * last-error text and the progress messages. Two parameterized suites cover reply sequences for
 * plain commands and for downloads. The later tests run queued actions through the same fake
 * phone, and the last ones call the matching and verdict functions directly. Replies must be
 * queued before the call that reads them.
 */
#include "FastbootActions.h"
#include "FastbootEngine.h"
#include "UsbFixture.h"

#include <cstring>
#include <string>
#include <thread>

using namespace station;

namespace {

// Gives each test one fake phone and the slot that the interface scan filled for it.
class EngineTest : public UsbFixture {
 protected:
  void SetUp() override {
    UsbFixture::SetUp();
    fakeadb::AddPhone("SER0");
    ScanInterfaces(AcceptAnyInterface);
    slot = &PortSlots()[0];
    ASSERT_NE(slot->name, nullptr);
    // Drops what was recorded during setup, so a test sees just the messages it causes.
    sink.Take();
  }
  void Replies(std::initializer_list<const char*> texts) {
    // The two zeros mean no read timeouts before the reply and no read error.
    for (const char* t : texts) Phone(0).reads.push_back({t, 0, 0});
  }
  // Takes the recorded messages out of the sink to count them, so a test that also compares them
  // one by one must call Take itself instead.
  size_t ProgressMessages() {
    size_t n = 0;
    for (const RecordedMessage& m : sink.Take()) n += m.message == WM_USER + 22 ? 1 : 0;
    return n;
  }
  PortSlot* slot = nullptr;
};

// One command with a scripted reply sequence: result, error text, memory flag.
struct CommandCase {
  const char* name;
  std::vector<std::string> replies;
  int result;
  const char* error;  // expected last-error text when result is -1
  // Compared for failing cases too, because an INFO line may set the flag before the failure
  // arrives.
  int memoryFlag;
  // Compared only when the result is not negative.
  const char* replyText;
};

class CommandReplies : public EngineTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandReplies, DecideTheResult) {
  const CommandCase& c = GetParam();
  for (const std::string& r : c.replies) Phone(0).reads.push_back({r, 0, 0});
  int flag = 0;
  // The buffer starts with text so that a bare OKAY must be seen to leave it empty.
  char reply[kFastbootReplyMax + 1] = "junk";
  const int r = TransferCommand("oem device-info", slot, 0, nullptr, 0, reply, &flag);
  EXPECT_EQ(r, c.result);
  if (c.result < 0) {
    EXPECT_STREQ(GetFastbootError(), c.error);
  } else {
    EXPECT_STREQ(reply, c.replyText);
  }
  EXPECT_EQ(flag, c.memoryFlag);
  EXPECT_EQ(Phone(0).written, "oem device-info");
  // A leftover reply would mean the exchange stopped early, and the next command would read it as
  // its own answer.
  EXPECT_TRUE(Phone(0).reads.empty()) << "every scripted reply consumed";
}

// InfoThenFail keeps flag 1 although the command fails. ThreeBytes is turned down for its length,
// before any status word is compared. DataToACommand is unknown because DATA is accepted only when
// the caller passed data to send.
INSTANTIATE_TEST_SUITE_P(
    Fastboot, CommandReplies,
    ::testing::Values(
        CommandCase{"Okay", {"OKAY"}, 0, "", 0, ""},
        CommandCase{"OkayText", {"OKAY860000000000001"}, 0, "", 0, "860000000000001"},
        CommandCase{"InfoThenOkay44", {"INFOmemory", "INFO4+4: true", "OKAY"}, 0, "", 1, ""},
        CommandCase{"Info46", {"INFO4+6: true", "OKAY"}, 0, "", 2, ""},
        CommandCase{"InfoBothGives2", {"INFO4+4: true 4+6: true", "OKAY"}, 0, "", 2, ""},
        CommandCase{"InfoNeither", {"INFO4+8: true", "INFO4+4: false", "OKAY"}, 0, "", 0, ""},
        CommandCase{"FailAlone", {"FAIL"}, -1, "remote failure", 0, ""},
        CommandCase{"FailText", {"FAILpartition does not exist"}, -1, "remote: partition does not exist", 0, ""},
        CommandCase{"InfoThenFail", {"INFO4+4: true", "FAILno"}, -1, "remote: no", 1, ""},
        CommandCase{"ThreeBytes", {"OKA"}, -1, "status malformed (3 bytes)", 0, ""},
        CommandCase{"Empty", {""}, -1, "status malformed (0 bytes)", 0, ""},
        CommandCase{"Unknown", {"WHAT is this"}, -1, "unknown status code", 0, ""},
        CommandCase{"DataToACommand", {"DATA00000010"}, -1, "unknown status code", 0, ""},
        CommandCase{"LowerCaseOkay", {"okay"}, -1, "unknown status code", 0, ""}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// The limit is the 64 bytes of a reply packet, applied to the command without its NUL. The
// 65-character command fails before the write, so it needs no scripted reply.
TEST_F(EngineTest, SixtyFourCharactersAreSentSixtyFiveAreNot) {
  const std::string c64(64, 'a');
  Replies({"OKAY"});
  EXPECT_EQ(FastbootCommand(slot, 0, c64.c_str(), nullptr), 0);
  EXPECT_EQ(Phone(0).written, c64);
  const std::string c65(65, 'b');
  EXPECT_EQ(FastbootCommand(slot, 0, c65.c_str(), nullptr), -1);
  EXPECT_STREQ(GetFastbootError(), "command too large");
  EXPECT_EQ(Phone(0).written, c64) << "nothing of the long command was written";
  EXPECT_EQ(ProgressMessages(), 0u) << "commands report no progress";
}

TEST_F(EngineTest, DownloadFormatsTheSizeAndSendsTheData) {
  std::string data(0x1234, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13 + 1);
  Replies({"DATA00001234", "OKAY"});
  EXPECT_EQ(FastbootDownload(slot, 4, data.data(), 0x1234), 0);
  EXPECT_EQ(Phone(0).written, "download:00001234" + data);
  // The command is 9 + 8 = 17 bytes. The data, 0x1234 = 4660 bytes, goes out as 4096 + 564.
  EXPECT_EQ(Phone(0).writePieces, (std::vector<uint32_t>{17, 4096, 564}));
  const auto messages = sink.Take();
  ASSERT_EQ(messages.size(), 2u);
  // Each data piece reports the slot index passed in, 4 here, and its own length; the 17 command
  // bytes report nothing.
  EXPECT_EQ(messages[0], (RecordedMessage{true, WM_USER + 22, 4, 4096}));
  EXPECT_EQ(messages[1], (RecordedMessage{true, WM_USER + 22, 4, 564}));
}

struct DownloadCase {
  const char* name;
  std::vector<std::string> replies;
  uint32_t size;
  int transferResult;  // TransferCommand's result
  // Data bytes only, without the command. FinalFail expects 16 here with a result of -1, since the
  // phone refuses after the data has gone out.
  size_t bytesSent;
  const char* error;
};

class DownloadReplies : public EngineTest, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadReplies, DecideWhatIsSent) {
  const DownloadCase& c = GetParam();
  for (const std::string& r : c.replies) Phone(0).reads.push_back({r, 0, 0});
  const std::string data(c.size, 'D');
  char command[32];
  std::snprintf(command, sizeof command, "download:%08x", c.size);
  EXPECT_EQ(TransferCommand(command, slot, 0, data.data(), c.size, nullptr, nullptr), c.transferResult);
  // Compares lengths only; the content and order of the bytes are checked by
  // DownloadFormatsTheSizeAndSendsTheData.
  EXPECT_EQ(Phone(0).written.size(), std::strlen(command) + c.bytesSent);
  if (c.transferResult < 0) {
    EXPECT_STREQ(GetFastbootError(), c.error);
  }
  EXPECT_TRUE(Phone(0).reads.empty());
}

// 0x2710 is 10000, so Whole asks for exactly the size and Larger for one byte more. Smaller gets
// the first 256 bytes and still succeeds, so the count must be compared with the size to notice
// it. Zero, OkayCountsAsZero and NotANumberIsZero send no data but still need the second OKAY;
// zzzz has no hex digits and parses as 0.
INSTANTIATE_TEST_SUITE_P(
    Fastboot, DownloadReplies,
    ::testing::Values(DownloadCase{"Whole", {"DATA00002710", "OKAY"}, 10000, 10000, 10000, ""},
                      DownloadCase{"Smaller", {"DATA00000100", "OKAY"}, 10000, 256, 256, ""},
                      DownloadCase{"Zero", {"DATA00000000", "OKAY"}, 10000, 0, 0, ""},
                      DownloadCase{"OkayCountsAsZero", {"OKAY", "OKAY"}, 10000, 0, 0, ""},
                      DownloadCase{"NotANumberIsZero", {"DATAzzzz", "OKAY"}, 100, 0, 0, ""},
                      DownloadCase{"Larger", {"DATA00002711"}, 10000, -1, 0, "data size too large"},
                      DownloadCase{"Refused", {"FAILtoo big"}, 10000, -1, 0, "remote: too big"},
                      DownloadCase{"FinalFail", {"DATA00000010", "FAILflash"}, 16, -1, 16, "remote: flash"},
                      DownloadCase{"InfoDuringData", {"INFOwait", "DATA00000010", "INFOx", "OKAY"}, 16, 16, 16, ""}),
    [](const ::testing::TestParamInfo<DownloadCase>& info) { return std::string(info.param.name); });

TEST_F(EngineTest, TransportFailuresNameTheSystemError) {
  // Status read fails with the library's error.
  Phone(0).reads.push_back({"", 0, 31});
  EXPECT_EQ(FastbootCommand(slot, 0, "getvar:imei", nullptr), -1);
  EXPECT_EQ(std::string(GetFastbootError()), std::string("status read failed (") + std::strerror(31) + ")");

  // Data write fails in the middle.
  Replies({"DATA00002710"});
  // Writes are counted from 0 over the phone's whole life. The next one is the command, the one
  // after it the first data piece, so + 2 fails the second data piece.
  Phone(0).failWriteAt = static_cast<int>(Phone(0).writePieces.size()) + 2;
  const std::string data(10000, 'x');
  EXPECT_EQ(FastbootDownload(slot, 0, data.data(), 10000), -1);
  EXPECT_EQ(std::string(GetFastbootError()), std::string("data transfer failure (") + std::strerror(31) + ")");

  // The command itself cannot be written.
  Phone(0).failWriteAt = static_cast<int>(Phone(0).writePieces.size());
  EXPECT_EQ(FastbootCommand(slot, 0, "erase:all", nullptr), -1);
  EXPECT_EQ(std::string(GetFastbootError()), std::string("command write failed (") + std::strerror(31) + ")");
}

TEST_F(EngineTest, QueryReturnsTheOkayText) {
  Replies({"INFOhello", "OKAY860000000000042"});
  // The smallest buffer allowed: 64 reply bytes less the 4 of OKAY, plus the NUL.
  char reply[61];
  EXPECT_EQ(FastbootQuery(slot, 0, "getvar:imei", reply), 0);
  EXPECT_STREQ(reply, "860000000000042");
  Replies({"FAILnope"});
  // The buffer still holds the number from the first query, so the empty string checked next shows
  // that a failure does not leave an old answer behind.
  EXPECT_EQ(FastbootQuery(slot, 0, "getvar:imei", reply), -1);
  EXPECT_STREQ(reply, "") << "the reply is emptied first";
}

// Main fails first, the other thread second. With one shared text, main would read the other
// thread's failure at the end.
TEST_F(EngineTest, EachThreadReadsItsOwnFailure) {
  Replies({"FAILmain thread"});
  EXPECT_EQ(FastbootCommand(slot, 0, "x", nullptr), -1);
  std::string other;
  std::thread t([&] {
    // The null slot makes the write fail, so this thread uses up none of the phone's replies.
    FastbootCommand(nullptr, 1, "y", nullptr);  // fails in the write
    other = GetFastbootError();
  });
  t.join();
  EXPECT_EQ(other.rfind("command write failed (", 0), 0u);
  EXPECT_STREQ(GetFastbootError(), "remote: main thread");
}

// ---- actions

class ActionsTest : public EngineTest {};

// The 16-character reply gives result 0 with an empty buffer, so a caller has to look at the text
// as well as the result.
TEST_F(ActionsTest, ImeiQueryCopiesIntoTheBufferAlwaysTerminated) {
  struct Case {
    const char* reply;
    int result;
    const char* imei;
  } cases[] = {
      {"OKAY860000000000001", 0, "860000000000001"},
      {"OKAY86000000000001", 0, "86000000000001"},
      // 16 characters do not fit with their NUL: no cut text that would
      // pass for 15 digits.
      {"OKAY8600000000000012", 0, ""},
      {"FAILno imei", -1, ""},
  };
  for (const Case& c : cases) {
    Replies({c.reply});
    char imei[17];
    // The fill shows whether the NUL was really written, and byte 16, beyond the size passed
    // below, must keep its X.
    std::memset(imei, 'X', sizeof imei);
    FastbootAction* head = AllocateAction();
    // A fresh action has op 0, so the query fills the head itself and returns it instead of adding
    // a second action.
    ASSERT_EQ(QueueQuery(head, "imei", 1, 16, imei), head);
    EXPECT_STREQ(head->command, "getvar:imei");
    EXPECT_STREQ(head->message, "checking imei");
    EXPECT_EQ(head->result, &CheckRejects);
    EXPECT_EQ(RunNextAction(&head, slot, 0), c.result) << c.reply;
    // The action is taken off the queue and head moved on, after a failure as well as a success.
    EXPECT_EQ(head, nullptr);
    EXPECT_STREQ(imei, c.imei) << c.reply;
    EXPECT_EQ(imei[16], 'X') << "nothing written past the 16 bytes";
  }
}

TEST_F(ActionsTest, EraseRunsOnceAndGoesThroughTheCallback) {
  Replies({"OKAY"});
  FastbootAction* head = AllocateAction();
  ASSERT_EQ(QueueErase(head, "all"), head);
  EXPECT_EQ(head->op, kOpCommand);
  EXPECT_STREQ(head->command, "erase:all");
  EXPECT_STREQ(head->message, "erasing 'all'");
  EXPECT_EQ(head->result, &DefaultActionResult);
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunNextAction(&head, slot, 0), 0);
  // The OKAY line is printed by the default callback, not by the exchange.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "OKAY\n");
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(Phone(0).written, "erase:all");

  Replies({"FAILlocked"});
  head = AllocateAction();
  QueueErase(head, "all");
  EXPECT_NE(RunNextAction(&head, slot, 0), 0);
  // The callback receives the last-error text as its text argument when the command fails.
  EXPECT_EQ(debug.back(), "remote: locked") << "the default callback sends the text to the debugger";
}

TEST_F(ActionsTest, QueueAppendsBehindTheLastAndRunsInOrder) {
  // There must be a head to append to; a null one queues nothing.
  EXPECT_EQ(QueueAction(nullptr, kOpCommand, "x"), nullptr);
  FastbootAction* head = AllocateAction();
  FastbootAction* a = QueueAction(head, kOpCommand, "erase:%s", "one");
  FastbootAction* b = QueueAction(head, kOpCommand, "erase:%s", "two");
  // Text longer than the 64-byte command field is cut to 63 characters and a NUL. This action is
  // never run; it stays at the head and is released by FreeActions.
  FastbootAction* c = QueueAction(head, kOpCommand, "%s", std::string(100, 'l').c_str());
  EXPECT_EQ(a, head);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->next, c);
  EXPECT_EQ(std::strlen(c->command), 63u);
  Replies({"OKAY", "OKAY"});
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunNextAction(&head, slot, 0), 0);
  EXPECT_EQ(RunNextAction(&head, slot, 0), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(head, c);
  EXPECT_EQ(Phone(0).written, "erase:oneerase:two");
  FreeActions(head);
}

TEST_F(ActionsTest, NoticesUnknownOpsAndEmptyQueuesFailAndNeverRunTwice) {
  EXPECT_NE(RunNextAction(nullptr, slot, 0), 0);
  FastbootAction* head = nullptr;
  EXPECT_NE(RunNextAction(&head, slot, 0), 0);

  head = AllocateAction();
  char text[] = "a notice";
  // The text lives on the stack, so running or freeing the action must not free data.
  QueueAction(head, kOpNotice, "notice")->data = text;
  QueueAction(head, 9, "bogus");
  FastbootAction* empty = AllocateAction();
  // Linked by hand, because QueueAction would fill an empty action rather than leave it at op 0.
  head->next->next = empty;  // an action left at op 0
  EXPECT_NE(RunNextAction(&head, slot, 0), 0);
  EXPECT_NE(RunNextAction(&head, slot, 0), 0);
  EXPECT_NE(RunNextAction(&head, slot, 0), 0);
  // Each failing call still removes its action, so a loop over the queue comes to an end.
  EXPECT_EQ(head, nullptr);
  EXPECT_TRUE(Phone(0).written.empty()) << "none of them reached the phone";
}

TEST_F(ActionsTest, DownloadActionSendsItsData) {
  const std::string data(100, 'q');
  FastbootAction* head = AllocateAction();
  // The format text is not sent for a download: the command is built from size, 100 = 0x64.
  FastbootAction* a = QueueAction(head, kOpDownload, "ignored");
  a->data = const_cast<char*>(data.data());
  a->size = 100;
  Replies({"DATA00000064", "OKAY"});
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunNextAction(&head, slot, 2), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Phone(0).written, "download:00000064" + data);
}

// A star counts only as the last character and with something before it: "abc*" takes any value
// starting with abc, including abc itself, while "*" and "a*c" match only themselves.
TEST(MatchValue, Patterns) {
  struct Case {
    const char* pattern;
    const char* value;
    int match;
  } cases[] = {
      {"abc*", "abcdef", 1}, {"abc*", "abc", 1},  {"abc*", "ab", 0},  {"abc*", "xabc", 0},
      {"*", "*", 1},         {"*", "anything", 0}, {"abc", "abc", 1}, {"abc", "abcd", 0},
      {"", "", 1},           {"", "a", 0},         {"a*c", "abc", 0}, {"a*c", "a*c", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchValue(c.pattern, c.value), c.match) << c.pattern << " / " << c.value;
}

TEST(CheckCallbacks, PrintTheirVerdicts) {
  FastbootAction* head = AllocateAction();
  char pattern[] = "86*";
  // The callbacks read data as the pattern, so the pattern goes in where a query normally has its
  // reply buffer. The action is never run; the callbacks are called directly.
  QueueQuery(head, "imei", 0, 16, pattern);
  testing::internal::CaptureStderr();
  EXPECT_EQ(CheckRequires(head, 0, "860001"), 0);
  EXPECT_EQ(CheckRequires(head, 0, "350001"), -1);
  EXPECT_EQ(CheckRejects(head, 0, "350001"), 0);
  EXPECT_EQ(CheckRejects(head, 0, "860001"), -1);
  // With a failed status the text is an error, not a value, so it is printed as the reason and
  // never matched against the pattern.
  EXPECT_EQ(CheckRequires(head, -1, "remote: no"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "OKAY\n"
            "FAILED\n\nDevice imei is '350001'.\nUpdate requires '86*' or '86*'.\n\n"
            "OKAY\n"
            "FAILED\n\nDevice imei is '860001'.\nUpdate rejects '86*' or '86*'.\n\n"
            "FAILED (remote: no)\n");
  FreeActions(head);
}

// A global because the observer is a plain function pointer, and a lambda with captures does not
// convert to one.
const char* g_fatal = nullptr;
TEST(QueueQuery, WithoutDestinationQueuesNothing) {
  SetFatalObserver([](const char* text) { g_fatal = text; });
  FastbootAction* head = AllocateAction();
  EXPECT_EQ(QueueQuery(head, "imei", 1, 16, nullptr), nullptr);
  // The head stays empty and can still be filled by a later call.
  EXPECT_EQ(head->op, kOpEmpty);
  ASSERT_NE(g_fatal, nullptr);
  EXPECT_STREQ(g_fatal, "out of memory");
  // Removes the observer so that later tests do not write to g_fatal.
  SetFatalObserver(nullptr);
  FreeActions(head);
}

}  // namespace
