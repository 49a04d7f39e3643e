// The daemon as a process: start-up and shutdown, signals, the command and
// status sockets and the SIM requests over them.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <TestRoot.h>

#include <algorithm>
#include <chrono>

#include "TollanHarness.h"

namespace {

using tollantest::Client;
using tollantest::Daemon;
using tollantest::InPoll;
using tollantest::PipeBytes;
using tollantest::WaitFor;

// Matches whole lines, unlike WaitLog, which looks for a part.
size_t IndexOf(const std::vector<std::string>& lines, const std::string& text) {
  auto it = std::find(lines.begin(), lines.end(), text);
  return it == lines.end() ? std::string::npos : static_cast<size_t>(it - lines.begin());
}

// Members are destroyed in reverse order, so the daemon is stopped while its root directory still
// exists.
class DaemonTest : public ::testing::Test {
 protected:
  void Start(const std::string& pellor = TOLLAN_PELLOR) {
    daemon_.reset(new Daemon(root_.Dir(), pellor));
    ASSERT_TRUE(daemon_->Start());
  }
  // Counts messages, not requests: a success is "succresult" and then the text, a failure is the
  // single word "fail". The first wait that fails ends the loop, so a missing reply shows as a
  // shorter vector. With no messages it just collects replies to bytes sent earlier.
  std::vector<std::string> Ask(Client& c, const std::vector<std::string>& msgs, size_t replies) {
    c.Send(msgs);
    std::vector<std::string> out;
    std::string m;
    while (out.size() < replies && c.Receive(&m)) out.push_back(m);
    return out;
  }
  testkit::TestRoot root_;
  std::unique_ptr<Daemon> daemon_;
};

TEST_F(DaemonTest, EachEndingSignalRunsTheFullShutdownWithStatusZero) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    testkit::TestRoot root;
    // Without a library path the SIM library cannot be loaded, which produces the dlopen line
    // expected below.
    Daemon d(root.Dir(), "");
    ASSERT_TRUE(d.Start()) << sig;
    EXPECT_EQ(d.StopWith(sig), 0) << sig;
    auto t = d.LogTexts();
    std::vector<std::string> order = {"[tollan] main is entry",
                                      "[sim-port] tarvoSimRawInit wrong,  dlopen error=",
                                      "[tollan-ppp] tarvoPPPInit  is ok",
                                      "[tollan-comm] tarvoCommStart() ...",
                                      "[tollan] signalsHandleCB signal=" + std::to_string(sig),
                                      "[tollan] comm loop need exit, dealRet is exit",
                                      "[tollan-ppp] tarvoPPPQuit  is ok",
                                      "[tollan] main is exit"};
    size_t last = 0;
    for (const auto& want : order) {
      // Each search starts at the previous hit, so other lines may lie between but the order is
      // fixed. Prefixes are compared because the dlopen line goes on with the system's error text.
      auto it = std::find_if(t.begin() + static_cast<long>(last), t.end(),
                             [&](const std::string& l) { return l.rfind(want, 0) == 0; });
      ASSERT_NE(it, t.end()) << want;
      last = static_cast<size_t>(it - t.begin());
    }
    EXPECT_EQ(t.back(), "[tollan] main is exit");
    EXPECT_EQ(d.Property("ro.config.su2.tarvo"), "true");
    EXPECT_EQ(d.Property("ro.config.tarvoenable"), "1");
    struct stat st;
    ASSERT_EQ(stat(d.CmdPath().c_str(), &st), 0);  // socket files stay
    // Connecting needs write permission on the socket file, so other users can reach it; the
    // daemon then judges them by user id.
    EXPECT_EQ(st.st_mode & 0777, 0666u);
  }
}

TEST_F(DaemonTest, ChildSignalLeavesTheLoopRunningAndSendsNoEvent) {
  Start();
  Client info(daemon_->InfoPath());
  ASSERT_TRUE(daemon_->WaitLog("accept info socket", 5000));
  // Signal it while it waits in select, so the wait is interrupted.
  ASSERT_TRUE(tollantest::WaitFor([&] { return tollantest::InSelect(daemon_->Pid()); }, 5000));
  kill(daemon_->Pid(), SIGCHLD);
  ASSERT_TRUE(daemon_->WaitLog("[tollan-util] tarvoUtilWaitPPPdExit() end", 5000));
  EXPECT_TRUE(info.Silent(300));  // no link: nothing to tell
  Client cmd(daemon_->CmdPath());
  EXPECT_EQ(Ask(cmd, {"getimsi"}, 2), (std::vector<std::string>{"succresult", "460031234567890"}));
  auto t = daemon_->LogTexts();
  // Error 4 is EINTR and signal 17 is SIGCHLD on x86 and ARM. The select error has to be logged
  // before the handling, which shows that the signal did interrupt the wait.
  size_t err = IndexOf(t, "[tollan-handle] tarvoHandleWaitDealFDs fail, select wrong err=4:Interrupted system call");
  size_t handled = IndexOf(t, "[tollan] signalsHandleCB signal=17");
  ASSERT_NE(err, std::string::npos);
  EXPECT_LT(err, handled);
  EXPECT_EQ(daemon_->StopWith(SIGTERM), 0);
}

TEST_F(DaemonTest, RepliesAreFramedExactlyAndSecretsStayOutOfTheLog) {
  Start();
  Client c(daemon_->CmdPath());
  c.Send({"md5auth", "chal-77"});
  std::string bytes;
  for (int i = 0; i < 2; ++i) {
    std::string m;
    ASSERT_TRUE(c.Receive(&m));
    bytes += tollantest::Frame(m);
  }
  // The messages are framed again for the comparison: "succresult" has 10 bytes (0x0a) and
  // "md5:77-lahc" has 11 (0x0b). The fake library answers with the challenge reversed.
  EXPECT_EQ(bytes, std::string("\x0a") + "succresult" + "\x0b" + "md5:77-lahc");
  EXPECT_EQ(Ask(c, {"caveauth", "abc"}, 2), (std::vector<std::string>{"succresult", "cave:cba"}));
  EXPECT_EQ(Ask(c, {"getauth"}, 2), (std::vector<std::string>{"succresult", "uimauth-5a5a"}));
  EXPECT_EQ(daemon_->StopWith(SIGTERM), 0);
  // Read after the daemon has ended, so the shutdown lines are covered too. Both the challenges
  // and the answers are looked for.
  for (const auto& t : daemon_->LogTexts()) {
    for (const char* secret : {"chal-77", "77-lahc", "abc", "cba", "uimauth-5a5a"})
      EXPECT_EQ(t.find(secret), std::string::npos) << t;
  }
}

TEST_F(DaemonTest, WrongCommandsAndArguments) {
  Start(TOLLAN_PELLOR_NOCAVE);
  Client c(daemon_->CmdPath());
  // Unknown and empty words: logged, no reply, still connected.
  c.Send({"GETIMSI"});
  c.Send({""});
  EXPECT_TRUE(c.Silent(300));
  // The library lacks the CAVE function, yet the argument "x" must still be consumed. Left unread,
  // it would be taken for the next command word.
  EXPECT_EQ(Ask(c, {"caveauth", "x"}, 1), (std::vector<std::string>{"fail"}));
  EXPECT_EQ(Ask(c, {"getimsi"}, 2), (std::vector<std::string>{"succresult", "460031234567890"}));
  EXPECT_TRUE(daemon_->WaitLog("[tollan-comm] cmdSocketHandleCB() wrong, wrong cmd = GETIMSI", 2000));
  EXPECT_TRUE(daemon_->WaitLog("[tollan-comm] cmdSocketHandleCB() wrong, wrong cmd = ", 2000));
  // A word of 64 bytes, or an argument longer than its room, is a failed
  // receive: the command gets no reply and the client is closed, so that
  // nothing after it is read out of frame.
  for (const std::vector<std::string>& msgs :
       {std::vector<std::string>{std::string(64, 'w')}, {"md5auth", std::string(128, 'q'), "getimsi"},
        {"startppp", "1.2.3.4", std::string(64, 'p')}}) {
    // Each case needs a new connection, since the daemon closes the one before.
    Client d(daemon_->CmdPath());
    d.Send(msgs);
    // A reply byte would make this false, so it also checks that the "getimsi" after the long
    // argument goes unanswered.
    EXPECT_TRUE(d.ClosedByPeer()) << msgs[0];
  }
  EXPECT_EQ(daemon_->StopWith(SIGTERM), 0);
}

// Sends the signal while the daemon waits inside a text and sees that it
// came there: the handler's entry is in the signal pipe, and the daemon
// waits in the text again with the entry not yet served.
void SignalInsideAText(Daemon& d, int signalPipe) {
  ASSERT_TRUE(WaitFor([&] { return InPoll(d.Pid()); }, 5000));
  ASSERT_EQ(PipeBytes(signalPipe), 0);
  kill(d.Pid(), SIGCHLD);
  ASSERT_TRUE(WaitFor([&] { return PipeBytes(signalPipe) == 4; }, 5000));
  ASSERT_TRUE(WaitFor([&] { return InPoll(d.Pid()); }, 5000));
  ASSERT_EQ(PipeBytes(signalPipe), 4);
}

TEST_F(DaemonTest, SignalDuringATextKeepsTheFraming) {
  Start();
  Client c(daemon_->CmdPath());
  const int signalPipe = tollantest::OpenSignalPipe(daemon_->Pid());
  ASSERT_GE(signalPipe, 0);
  // Inside the argument's text.
  c.SendRaw(tollantest::Frame("md5auth") + "\x07" + "cha");
  ASSERT_NO_FATAL_FAILURE(SignalInsideAText(*daemon_, signalPipe));
  c.SendRaw("l-42");
  EXPECT_EQ(Ask(c, {}, 2), (std::vector<std::string>{"succresult", "md5:24-lahc"}));
  // The signal is served once the command is done.
  ASSERT_TRUE(WaitFor([&] { return PipeBytes(signalPipe) == 0; }, 5000));
  // The same within the command word.
  c.SendRaw("\x07" + std::string("get"));
  ASSERT_NO_FATAL_FAILURE(SignalInsideAText(*daemon_, signalPipe));
  c.SendRaw("imsi");
  EXPECT_EQ(Ask(c, {}, 2), (std::vector<std::string>{"succresult", "460031234567890"}));
  EXPECT_EQ(daemon_->StopWith(SIGTERM), 0);
  close(signalPipe);
  EXPECT_EQ(daemon_->CountLog("[tollan] signalsHandleCB signal=17"), 2);
}

TEST_F(DaemonTest, SignalFloodKeepsOneEntryPerSignalAndNeverLosesTheEnd) {
  Start();
  const pid_t pid = daemon_->Pid();
  const int signalPipe = tollantest::OpenSignalPipe(pid);
  ASSERT_GE(signalPipe, 0);
  const int capacity = fcntl(signalPipe, F_GETPIPE_SZ);
  {
    // The loop is held inside a text, so nothing leaves the pipe while the
    // signals come (for at most the 2 s a message may take).
    Client c(daemon_->CmdPath());
    c.SendRaw(tollantest::Frame("md5auth") + "\x07" + "cha");
    ASSERT_TRUE(WaitFor([&] { return InPoll(pid); }, 5000));
    int most = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    while (std::chrono::steady_clock::now() < end && most < capacity) {
      for (int i = 0; i < 64; ++i) kill(pid, SIGCHLD);
      most = std::max(most, PipeBytes(signalPipe));
    }
    kill(pid, SIGTERM);
    EXPECT_EQ(most, 4) << "bytes waiting in the signal pipe (one entry: 4)";
    EXPECT_LE(PipeBytes(signalPipe), 8);
  }  // the client goes, its text fails, the loop goes on
  EXPECT_EQ(daemon_->WaitExit(60000), 0);
  close(signalPipe);
  EXPECT_TRUE(daemon_->WaitLog("[tollan] signalsHandleCB signal=15", 0));
  auto t = daemon_->LogTexts();
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.back(), "[tollan] main is exit");
}

TEST_F(DaemonTest, ClientThatNeverReadsItsRepliesIsClosedAndTheLoopGoesOn) {
  Start();
  Client greedy(daemon_->CmdPath());
  std::string many;
  // Each request is answered with 11 + 16 = 27 framed bytes, so about 135,000 bytes of replies
  // pile up unread until the daemon can no longer send.
  for (int i = 0; i < 5000; ++i) many += tollantest::Frame("getimsi");
  greedy.SendRaw(many);
  ASSERT_TRUE(daemon_->WaitLog("[tarvo-comm] send ", 20000));
  Client next(daemon_->CmdPath());
  EXPECT_EQ(Ask(next, {"getimsi"}, 2), (std::vector<std::string>{"succresult", "460031234567890"}));
  EXPECT_EQ(daemon_->StopWith(SIGTERM, 10000), 0);
}

// Runs a command client under another user id in a child process: 1 when
// it was answered, 0 when it was closed without an answer.
int AskAs(uid_t uid, const std::string& socketPath) {
  // The user id is changed in a child because a process that gives up root cannot take it back,
  // and the test needs root afterwards.
  pid_t pid = fork();
  if (pid == 0) {
    // The path's folders belong to root; connect from inside the last one.
    std::string dir = socketPath.substr(0, socketPath.rfind('/'));
    // The order matters: chdir needs root's access to the folders, and setgid is no longer
    // permitted once setuid has dropped root.
    if (chdir(dir.c_str()) != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(3);
    Client c(socketPath.substr(socketPath.rfind('/') + 1));
    if (!c.Connected()) _exit(4);
    c.Send({"getimsi"});
    std::string m;
    // Codes 3, 4 and 5 stand for a failed setup, a failed connect and neither answer nor close, so
    // none passes for a result. _exit skips the exit handlers and output buffers copied from the
    // parent.
    _exit(c.Receive(&m, 5000) && m == "succresult" ? 1 : c.ClosedByPeer(5000) ? 0 : 5);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DaemonTest, CommandClientsAreCheckedByTheirUserId) {
  Start();
  // The list is set after the start and still takes effect. It mixes a space after a comma with an
  // entry that is no number, and both 3000 and 2500 must be accepted.
  daemon_->SetProperty("tarvo.tollan.clients", "3000, 2500,x");
  Client owner(daemon_->CmdPath());
  EXPECT_EQ(Ask(owner, {"getimsi"}, 2).size(), 2u);
  struct Case {
    uid_t uid;
    // 1000 and 1001, Android's system and radio users, are answered without being listed, while
    // 2000 and 1002 are refused.
    int answered;
  } cases[] = {{1000, 1}, {1001, 1}, {2000, 0}, {3000, 1}, {2500, 1}, {1002, 0}};
  for (const auto& c : cases) EXPECT_EQ(AskAs(c.uid, daemon_->CmdPath()), c.answered) << c.uid;
  EXPECT_TRUE(daemon_->WaitLog("[tollan-comm] cmd socket refuses uid=2000", 2000));
  // A refused peer does not take the place of the client.
  Client owner2(daemon_->CmdPath());
  EXPECT_EQ(Ask(owner2, {"getimsi"}, 2).size(), 2u);
  // The refusal comes while owner2 is connected, and the next line shows that owner2 keeps its
  // connection.
  EXPECT_EQ(AskAs(2000, daemon_->CmdPath()), 0);
  EXPECT_EQ(Ask(owner2, {"getimsi"}, 2).size(), 2u);
  EXPECT_EQ(daemon_->StopWith(SIGTERM), 0);
}

TEST_F(DaemonTest, ClosedStandardDescriptorsAreOpenedOnDevNull) {
  daemon_.reset(new Daemon(root_.Dir(), TOLLAN_PELLOR));
  // A new descriptor takes the lowest free number, so with 0 to 2 closed a socket could land there
  // and receive stray output. The daemon has to fill them first.
  daemon_->CloseStandardDescriptors();
  ASSERT_TRUE(daemon_->Start());
  Client c(daemon_->CmdPath());
  EXPECT_EQ(Ask(c, {"getimsi"}, 2).size(), 2u);
  for (const auto& f : tollantest::OpenFds(daemon_->Pid())) {
    if (f.fd <= 2) {
      EXPECT_EQ(f.target, "/dev/null") << f.fd;
    }
  }
  EXPECT_EQ(daemon_->StopWith(SIGTERM), 0);
}

TEST_F(DaemonTest, EveryDescriptorIsCloseOnExecAndTheSignalPipeNeverBlocks) {
  Start();
  Client c(daemon_->CmdPath());
  Client info(daemon_->InfoPath());
  EXPECT_EQ(Ask(c, {"getimsi"}, 2).size(), 2u);
  int pipes = 0;
  for (const auto& f : tollantest::OpenFds(daemon_->Pid())) {
    // The standard three are meant to pass to child programs; the others must not leak into pppd.
    if (f.fd <= 2) continue;
    EXPECT_TRUE(f.flags & O_CLOEXEC) << f.fd << " " << f.target;
    if (f.target.rfind("pipe:", 0) == 0) {
      ++pipes;
      // On a full blocking pipe, a write from a signal handler would hang the process.
      EXPECT_TRUE(f.flags & O_NONBLOCK) << f.fd;
    }
  }
  // The two ends of one pipe.
  EXPECT_EQ(pipes, 2);
  EXPECT_EQ(daemon_->StopWith(SIGTERM), 0);
}

TEST_F(DaemonTest, WithoutTheLibraryRequestsFail) {
  Start("");
  Client c(daemon_->CmdPath());
  EXPECT_EQ(Ask(c, {"getimsi"}, 1), (std::vector<std::string>{"fail"}));
  // A failure is one message, with no text after it.
  EXPECT_TRUE(c.Silent(200));
  EXPECT_EQ(daemon_->StopWith(SIGTERM), 0);
}

TEST_F(DaemonTest, NewClientReplacesTheOldOne) {
  Start();
  Client first(daemon_->CmdPath());
  // The reply proves that the first client was accepted before the second connects.
  EXPECT_EQ(Ask(first, {"getimsi"}, 2).size(), 2u);
  Client second(daemon_->CmdPath());
  EXPECT_TRUE(first.ClosedByPeer());
  EXPECT_EQ(Ask(second, {"getimsi"}, 2).size(), 2u);
  Client info1(daemon_->InfoPath());
  // A status client gets no reply on connecting, so the log line takes the place of one. Without
  // this wait, info2 could connect before info1 is accepted.
  ASSERT_TRUE(daemon_->WaitLog("accept info socket", 5000));
  Client info2(daemon_->InfoPath());
  EXPECT_TRUE(info1.ClosedByPeer());
  EXPECT_EQ(daemon_->StopWith(SIGTERM), 0);
}

TEST_F(DaemonTest, StalledClientDoesNotHoldTheLoop) {
  Start();
  Client stalled(daemon_->CmdPath());
  // Announces 7 bytes but sends 3 and keeps the connection open, so the daemon sees no end of
  // stream and must give up by its own time limit.
  stalled.SendRaw(std::string("\x07", 1) + "get");  // a length byte, then too little
  ASSERT_TRUE(daemon_->WaitLog("[tollan-comm] cmdSocketHandleCB wrong, get cmd fail", 10000));
  Client next(daemon_->CmdPath());
  EXPECT_EQ(Ask(next, {"getimsi"}, 2).size(), 2u);
  EXPECT_EQ(daemon_->StopWith(SIGTERM), 0);
}

TEST_F(DaemonTest, StatusClientThatEndsIsClosed) {
  Start();
  { Client info(daemon_->InfoPath()); }
  // The client was destroyed at the end of its block, so the daemon reads end of stream, which it
  // logs as a failed receive.
  EXPECT_TRUE(daemon_->WaitLog("[tollan-comm] infoSocketHandleCB wrong, recv fail", 5000));
  EXPECT_EQ(daemon_->StopWith(SIGTERM), 0);
}

}  // namespace
