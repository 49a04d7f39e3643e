// The native back end's reading of replies, against canned server bytes on
// 127.0.0.1: every framing a server may use, and broken replies.
#include "InetClasses.h"
#include "LoopbackServer.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

// Reads each request's head and body, sends `reply` (in pieces of `piece`
// bytes) and ends the connection.
class CannedServer {
 public:
  CannedServer(std::string reply, size_t piece = 0)
      : reply_(std::move(reply)), piece_(piece), server_([this](int c) { Serve(c); }) {}
  INTERNET_PORT port() const { return server_.port(); }
  // Serve fills request_ while the server handles the connection, so wait until it is idle before
  // reading it.
  const std::string& request() {
    server_.WaitIdle();
    return request_;
  }

 private:
  void Serve(int c) {
    request_ = fuzzsupport::ReceiveHttpRequest(c);
    // With piece 0 the reply goes out in one step. An empty reply makes the step 0 too, but then
    // the loop body never runs.
    const size_t step = piece_ ? piece_ : reply_.size();
    for (size_t pos = 0; pos < reply_.size(); pos += step) {
      fuzzsupport::SendAll(c, reply_.data() + pos, std::min(step, reply_.size() - pos));
      // The pause lets the pieces reach the client apart, so that it has to join a head or chunk
      // line cut at any place.
      std::this_thread::sleep_for(std::chrono::milliseconds(piece_ ? 2 : 0));
    }
    fuzzsupport::FinishAndDrain(c);
  }

  std::string reply_;
  size_t piece_;
  std::string request_;
  // Must stay the last member: its callback uses the other fields through this, so they have to be
  // built before the server and outlive it.
  fuzzsupport::LoopbackServer server_;
};

struct Outcome {
  bool thrown = false;
  DWORD error = 0;
  DWORD status = 0;
  std::string body;
};

// Runs one whole exchange and turns an exception into a value, so that a test can check both ends
// of it. The locals go in reverse order: request, connection, then session.
Outcome Post(CannedServer& server, const std::string& body) {
  Outcome o;
  inet::CInternetSession session("T");
  std::unique_ptr<inet::CHttpConnection> c(session.GetHttpConnection("127.0.0.1", server.port()));
  std::unique_ptr<inet::CHttpFile> f(c->OpenRequest("POST", "/p"));
  try {
    f->SendRequest(nullptr, 0, body.data(), static_cast<DWORD>(body.size()));
    f->QueryInfoStatusCode(o.status);
    // Smaller than most of the bodies on purpose: "hello world" has 11 bytes and needs at least
    // two reads before the one that returns 0.
    char buf[7];
    for (UINT n; (n = f->Read(buf, sizeof buf)) > 0;) o.body.append(buf, n);
  } catch (const inet::CInternetException& e) {
    // Status and body keep what was read before the throw.
    o.thrown = true;
    o.error = e.GetError();
  }
  return o;
}

}  // namespace

// Each row ends its body in another way: by length, by the close of the connection, by chunks, or
// by a status that has no body. The chunked row joins 5 + 1 + 5 bytes to "hello world", with the
// one-byte chunk carrying an extension, and the interim row must report 404 and not 100.
TEST(HttpFraming, RepliesReadWhole) {
  const struct {
    const char* name;
    std::string reply;
    size_t piece;
    DWORD status;
    std::string body;
  } cases[] = {
      {"content_length", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello world", 0, 200, "hello world"},
      {"content_length_trickled", "HTTP/1.1 200 OK\r\ncontent-length: 11\r\n\r\nhello world", 3, 200, "hello world"},
      {"until_close", "HTTP/1.0 200 OK\r\n\r\nto the end", 4, 200, "to the end"},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n1;x=y\r\n \r\n5\r\nworld\r\n0\r\n\r\n",
       5, 200, "hello world"},
      {"interim_continue", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno", 0, 404,
       "no"},
      {"empty_body", "HTTP/1.1 204 No Content\r\n\r\n", 0, 204, ""},
      {"extra_bytes_ignored", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokEXTRA", 0, 200, "ok"},
  };
  for (const auto& c : cases) {
    CannedServer server(c.reply, c.piece);
    const Outcome o = Post(server, "message=x");
    EXPECT_FALSE(o.thrown) << c.name << " error " << o.error;
    EXPECT_EQ(o.status, c.status) << c.name;
    EXPECT_EQ(o.body, c.body) << c.name;
  }
}

// The error tells how far the reply got. A missing, foreign or cut head is an invalid response;
// once the head is whole, a body that ends early, such as 3 bytes of a promised 10, is an aborted
// connection.
TEST(HttpFraming, BrokenRepliesThrow) {
  const struct {
    const char* name;
    std::string reply;
    DWORD error;
  } cases[] = {
      {"nothing", "", ERROR_HTTP_INVALID_SERVER_RESPONSE},
      {"not_http", "hello\r\n\r\n", ERROR_HTTP_INVALID_SERVER_RESPONSE},
      {"head_cut", "HTTP/1.1 200 OK\r\nContent-Le", ERROR_HTTP_INVALID_SERVER_RESPONSE},
      {"body_cut", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", ERROR_INTERNET_CONNECTION_ABORTED},
      {"chunk_cut", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", ERROR_INTERNET_CONNECTION_ABORTED},
  };
  for (const auto& c : cases) {
    CannedServer server(c.reply);
    const Outcome o = Post(server, "");
    EXPECT_TRUE(o.thrown) << c.name;
    EXPECT_EQ(o.error, c.error) << c.name;
  }
}

// A signal that comes while the client waits for the reply (a timer, a
// child's end) interrupts the wait; that is no time-out.
TEST(HttpFraming, SignalsWhileWaitingAreNoTimeout) {
  struct sigaction quiet {};
  struct sigaction old {};
  quiet.sa_handler = [](int) {};  // no SA_RESTART: waits end with EINTR
  sigaction(SIGALRM, &quiet, &old);
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  // A new thread inherits the signal mask of its creator, so the signal is blocked before the
  // server is built and let through again for this thread afterwards.
  pthread_sigmask(SIG_BLOCK, &alarm, nullptr);  // the server's thread never sees it
  CannedServer server("HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n01234567890123456789", 1);
  pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
  // Every 300 microseconds. The reply is 39 bytes of head and 20 of body, sent singly with 2 ms
  // pauses, so it takes at least 118 ms and the waits are interrupted many times.
  itimerval often{{0, 300}, {0, 300}};
  setitimer(ITIMER_REAL, &often, nullptr);
  const Outcome o = Post(server, "message=x");
  itimerval off{};
  // Stop the timer before the old handler returns: the default action of SIGALRM ends the process.
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_FALSE(o.thrown) << "error " << o.error;
  EXPECT_EQ(o.body, "01234567890123456789");
}

TEST(HttpFraming, RequestCarriesHeadersOnceAndBodyAsGiven) {
  CannedServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  {
    inet::CInternetSession session("Agent");
    std::unique_ptr<inet::CHttpConnection> c(session.GetHttpConnection("127.0.0.1", server.port()));
    std::unique_ptr<inet::CHttpFile> f(c->OpenRequest("POST", "/obj?q=1"));
    EXPECT_TRUE(f->AddRequestHeaders("x-one: 1", HTTP_ADDREQ_FLAG_ADD_IF_NEW));
    // Header names compare without regard to case, so this counts as a second x-one and is
    // refused; the first value stays.
    EXPECT_FALSE(f->AddRequestHeaders("X-One: 2", HTTP_ADDREQ_FLAG_ADD_IF_NEW));
    // A line break inside the header would smuggle in a second one, so the whole call must fail
    // and x-two must not show up below.
    EXPECT_FALSE(f->AddRequestHeaders("bad\r\nx-two: 2", HTTP_ADDREQ_FLAG_ADD_IF_NEW));
    // Takes the place of the session's "Agent", and its own line end must not be doubled.
    EXPECT_TRUE(f->AddRequestHeaders("user-agent: Mine\r\n", HTTP_ADDREQ_FLAG_ADD_IF_NEW));
    // The length is given because the body holds a NUL; without it the string would stop after 5
    // bytes.
    const std::string body("a=b&c\0d", 7);
    f->SendRequest(nullptr, 0, body.data(), static_cast<DWORD>(body.size()));
  }
  const std::string port = std::to_string(server.port());
  // The full request is compared, which pins the order too: added headers first, then Host with
  // the port, then Content-Length, and the body with its NUL.
  EXPECT_EQ(server.request(), std::string("POST /obj?q=1 HTTP/1.1\r\nx-one: 1\r\nuser-agent: Mine\r\nHost: 127.0.0.1:") +
                                  port + "\r\nContent-Length: 7\r\n\r\n" + std::string("a=b&c\0d", 7));
}
