// Each back end's reading of replies (sockets natively, WinINet under
// Wine), against canned server bytes on 127.0.0.1 served by the test
// itself: every framing a server may use, and replies cut short, which
// must never read as a whole reply.
#include "InetClasses.h"
#include "LoopbackServer.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#endif

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

// Reads each request's head and body, sends `reply` (in pieces of `piece`
// bytes) and closes the connection, with a reset when `reset` is set. The
// request has been read whole, so a plain close sends no reset; no wait for
// the client's own close either, which WinINet keeps open for reuse.
class CannedServer {
 public:
  CannedServer(std::string reply, size_t piece = 0, bool reset = false)
      : reply_(std::move(reply)), piece_(piece), reset_(reset), server_([this](int c) { Serve(c); }) {}
  INTERNET_PORT port() const { return server_.port(); }
  const std::string& request() {
    server_.WaitIdle();
    return request_;
  }

 private:
  void Serve(int c) {
    request_ = fuzzsupport::ReceiveHttpRequest(c);
    const size_t step = piece_ ? piece_ : reply_.size();
    for (size_t pos = 0; pos < reply_.size(); pos += step) {
      fuzzsupport::SendAll(c, reply_.data() + pos, std::min(step, reply_.size() - pos));
      std::this_thread::sleep_for(std::chrono::milliseconds(piece_ ? 2 : 0));
    }
    if (reset_) fuzzsupport::ResetOnClose(c);
  }

  std::string reply_;
  size_t piece_;
  bool reset_;
  std::string request_;
  // Must stay the last member: its callback uses the other fields through this, so they have to be
  // built before the server and outlive it.
  fuzzsupport::LoopbackServer server_;
};

struct Outcome {
  bool thrown = false;
  DWORD error = 0;
  std::string message;  // the exception's text
  DWORD status = 0;
  std::string body;
};

// What a back end makes of a cut reply: its error (0: any) and part of its
// text.
struct Expect {
  DWORD error;
  const char* says;
};

Outcome Post(CannedServer& server, const std::string& body) {
  Outcome o;
  inet::CInternetSession session("T");
  std::unique_ptr<inet::CHttpConnection> c(session.GetHttpConnection("127.0.0.1", server.port()));
  std::unique_ptr<inet::CHttpFile> f(c->OpenRequest("POST", "/p"));
  try {
    f->SendRequest(nullptr, 0, body.data(), static_cast<DWORD>(body.size()));
    f->QueryInfoStatusCode(o.status);
    char buf[7];
    for (UINT n; (n = f->Read(buf, sizeof buf)) > 0;) o.body.append(buf, n);
  } catch (const inet::CInternetException& e) {
    o.thrown = true;
    o.error = e.GetError();
    char text[1024];
    e.GetErrorMessage(text, sizeof text);
    o.message = text;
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

// A reply cut anywhere before its end throws, with a text that says where
// it was cut; the status and what came of the body are never a whole reply.
// WinINet shows less than the socket back end sees: it rebuilds the headers
// from the lines it got and ends any body at the close, so a cut inside the
// headers reads as an empty body without a length, and a chunked body cut
// after its first chunk, or a reply that is no HTTP at all (taken as an
// old-style reply without headers), look whole to it. Those rows have no
// WinINet text.
TEST(HttpFraming, CutRepliesThrowSayingWhatWasCut) {
  const std::string short400 = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(600, 'x');
  const DWORD invalid = ERROR_HTTP_INVALID_SERVER_RESPONSE;
  const DWORD aborted = ERROR_INTERNET_CONNECTION_ABORTED;
  const Expect none{0, nullptr};
  const Expect silent{invalid, "closed the connection without a reply"};
  const Expect headCut{invalid, "the reply ended inside its headers"};
  const Expect chunkCut{aborted, "the reply ended before its last chunk"};
  const Expect noBody{invalid, "the reply ended inside its headers or before its body"};
  // A reset may overtake the bytes before it: any error, with a text.
  const Expect reset{0, ""};
  const struct {
    const char* name;
    std::string reply;
    bool reset;
    Expect native;   // socket back end
    Expect wininet;  // WinINet back end; no text: it shows no sign
  } cases[] = {
      {"nothing", "", false, silent, silent},
      {"not_http", "hello\r\n\r\n", false, {invalid, "invalid"}, none},
      {"status_cut", "HTTP/1.1 2", false, headCut, silent},
      {"head_cut", "HTTP/1.1 200 OK\r\nContent-Le", false, headCut, noBody},
      {"head_cut_at_line_end", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", false, headCut,
       {aborted, "the reply ended after 0 of its 5 body bytes"}},
      {"reset_after_status_line", "HTTP/1.1 200 OK\r\n", true, reset, reset},
      {"body_cut", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", false,
       {aborted, "the reply ended after 3 of its 10 body bytes"}, {aborted, "the reply ended after 3 of its 10 body bytes"}},
      {"body_400_short", short400, false, {aborted, "the reply ended after 600 of its 1000 body bytes"},
       {aborted, "the reply ended after 600 of its 1000 body bytes"}},
      {"body_cut_by_reset", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true, reset, reset},
      {"chunked_before_first_chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", false, chunkCut,
       noBody},
      {"chunk_cut", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", false, chunkCut, none},
      {"last_chunk_missing", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", false,
       chunkCut, none},
  };
  for (const auto& c : cases) {
#ifdef _WIN32
    const Expect& want = c.wininet;
#else
    const Expect& want = c.native;
#endif
    if (!want.says) continue;
    CannedServer server(c.reply, 0, c.reset);
    const Outcome o = Post(server, "");
    EXPECT_TRUE(o.thrown) << c.name << ": status " << o.status << ", body " << o.body.size() << " bytes";
    if (want.error) {
      EXPECT_EQ(o.error, want.error) << c.name << ": " << o.message;
    }
    EXPECT_NE(o.message.find(want.says), std::string::npos) << c.name << ": " << o.message;
    EXPECT_EQ(o.message.find("Internet error"), std::string::npos) << c.name << ": a text of its own, " << o.message;
  }
}

#ifndef _WIN32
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
  pthread_sigmask(SIG_BLOCK, &alarm, nullptr);  // the server's thread never sees it
  CannedServer server("HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n01234567890123456789", 1);
  pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
  itimerval often{{0, 300}, {0, 300}};
  setitimer(ITIMER_REAL, &often, nullptr);
  const Outcome o = Post(server, "message=x");
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_FALSE(o.thrown) << "error " << o.error;
  EXPECT_EQ(o.body, "01234567890123456789");
}

// The request as the native back end writes it (WinINet's own is checked
// byte for byte by the MES client's test under Wine).
TEST(HttpFraming, RequestCarriesHeadersOnceAndBodyAsGiven) {
  CannedServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  {
    inet::CInternetSession session("Agent");
    std::unique_ptr<inet::CHttpConnection> c(session.GetHttpConnection("127.0.0.1", server.port()));
    std::unique_ptr<inet::CHttpFile> f(c->OpenRequest("POST", "/obj?q=1"));
    EXPECT_TRUE(f->AddRequestHeaders("x-one: 1", HTTP_ADDREQ_FLAG_ADD_IF_NEW));
    EXPECT_FALSE(f->AddRequestHeaders("X-One: 2", HTTP_ADDREQ_FLAG_ADD_IF_NEW));
    EXPECT_FALSE(f->AddRequestHeaders("bad\r\nx-two: 2", HTTP_ADDREQ_FLAG_ADD_IF_NEW));
    EXPECT_TRUE(f->AddRequestHeaders("user-agent: Mine\r\n", HTTP_ADDREQ_FLAG_ADD_IF_NEW));
    const std::string body("a=b&c\0d", 7);
    f->SendRequest(nullptr, 0, body.data(), static_cast<DWORD>(body.size()));
  }
  const std::string port = std::to_string(server.port());
  EXPECT_EQ(server.request(), std::string("POST /obj?q=1 HTTP/1.1\r\nx-one: 1\r\nuser-agent: Mine\r\nHost: 127.0.0.1:") +
                                  port + "\r\nContent-Length: 7\r\n\r\n" + std::string("a=b&c\0d", 7));
}
#endif
