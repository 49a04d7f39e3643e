// The whole MES request: MesStart or MesComplete with arbitrary values, over
// the native HTTP client, to a one-shot server on 127.0.0.1 that answers
// what the input says.
// Input: a kind byte, the five values separated by NUL bytes, a reply byte,
// then either a reply made from the input (status, framing by length, chunks
// or close, an interim 100 first, sent in pieces) with the rest as its body
// and, after it, where to cut it short (0: whole), or the rest as the
// server's raw bytes.
// Properties:
// - a document the builder refuses is never sent; any other is sent once, as
//   a POST whose head is exactly the request line, the six headers, Host and
//   Content-Length, and whose body is exactly the document; the password is
//   in no request;
// - for a well-framed reply the client hands the verdict exactly the body
//   (up to its first NUL) when the status is 2xx, and the verdict is the
//   rules' on it; a final status outside 2xx refuses with "error, no this
//   page !", and interim replies alone are no answer;
// - a reply framed by length or chunks and cut before its end is never an
//   acceptance;
// - whatever the server sends, the message ends inside its 1024 bytes, and an
//   accepted unit's message starts with its ID.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "LoopbackServer.h"
#include "MesClient.h"
#include "MesConfig.h"
#include "MesRules.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace station;

namespace {

const char kPassword[] = "pw-9f3a-never-sent";
const unsigned kStatuses[] = {200, 201, 204, 299, 202, 300, 304, 404, 500, 199};

struct Exchange {
  std::mutex lock;
  std::string reply;   // what the server sends
  size_t piece = 0;    // in pieces of this many bytes (0: at once)
  std::vector<std::string> requests;
};
Exchange g_exchange;
std::unique_ptr<fuzzsupport::LoopbackServer> g_server;

void Serve(int socket) {
  const std::string request = fuzzsupport::ReceiveHttpRequest(socket);
  std::string reply;
  size_t piece;
  {
    std::lock_guard<std::mutex> hold(g_exchange.lock);
    g_exchange.requests.push_back(request);
    reply = g_exchange.reply;
    piece = g_exchange.piece;
  }
  for (size_t at = 0; at < reply.size();) {
    const size_t n = piece ? std::min(piece, reply.size() - at) : reply.size() - at;
    if (!fuzzsupport::SendAll(socket, reply.data() + at, n)) break;
    at += n;
  }
  fuzzsupport::FinishAndDrain(socket);
}

std::string Hex(size_t n) {
  char b[32];
  std::snprintf(b, sizeof b, "%zx", n);
  return b;
}

// A reply framed by the rules of HTTP/1.1.
std::string Framed(unsigned status, uint8_t how, const std::string& body, fuzzsupport::FuzzInput& in) {
  std::string r;
  if (how & 8) r += "HTTP/1.1 100 Continue\r\n\r\n";
  r += "HTTP/1.1 " + std::to_string(status) + " Whatever\r\n";
  r += (how & 16) ? "content-type: text/xml\r\n" : "Server: t\r\n";
  switch (how % 3) {
    case 0:
      r += std::string((how & 32) ? "content-length" : "Content-Length") + ": " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
      break;
    case 1: {
      r += "Transfer-Encoding: chunked\r\n\r\n";
      for (size_t at = 0; at < body.size();) {
        const size_t n = std::min<size_t>(1 + in.U8(), body.size() - at);
        r += Hex(n) + ((how & 64) ? ";x=y" : "") + "\r\n" + body.substr(at, n) + "\r\n";
        at += n;
      }
      r += "0\r\n" + std::string((how & 128) ? "X-Trailer: 1\r\n" : "") + "\r\n";
      break;
    }
    default:
      r += "Connection: close\r\n\r\n" + body;
      break;
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_server.reset(new fuzzsupport::LoopbackServer(Serve));
  const std::string url = "http://" + g_server->address() + "/mes?line=7";
  char message[1024];
  if (!CopyMesUrls(url.c_str(), "", message)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::FuzzInput in(data, size);
  const bool start = !(in.U8() & 1);
  std::string v[5];
  for (std::string& s : v) s = in.Until('\0');
  const uint8_t how = in.U8();
  const bool framed = !(how & 1);
  const unsigned status = kStatuses[(how >> 1) % 10];
  std::string body, raw;
  std::string reply;
  bool cut = false;
  if (framed) {
    const uint8_t framing = in.U8();
    body = in.Bytes(in.U16() % 3000);
    reply = Framed(status, framing, body, in);
    // Framed by the close, a reply ends wherever the close comes.
    const uint16_t cutAt = in.U16();
    if (cutAt && framing % 3 != 2) {
      reply.resize(cutAt % reply.size());
      cut = true;
    }
  } else {
    reply = in.Rest();
  }
  {
    std::lock_guard<std::mutex> hold(g_exchange.lock);
    g_exchange.reply = reply;
    g_exchange.piece = (how >> 5) ? (how >> 5) * 7 : 0;
  }

  char message[kMesMessageSize];
  std::memset(message, 'x', sizeof message);
  const bool accepted = (start ? MesStart : MesComplete)(v[0].c_str(), v[1].c_str(), v[2].c_str(), v[3].c_str(),
                                                         v[4].c_str(), kPassword, message);
  g_server->WaitIdle();
  std::vector<std::string> requests;
  {
    std::lock_guard<std::mutex> hold(g_exchange.lock);
    requests.swap(g_exchange.requests);
    std::string().swap(g_exchange.reply);
  }
  FUZZ_CHECK(std::memchr(message, 0, sizeof message) != nullptr, "the message ends inside its buffer");
  const std::string id = mesfuzz::TrimmedRight(v[0]);
  if (accepted) FUZZ_CHECK(std::strncmp(message, id.c_str(), id.size()) == 0 || id.size() >= 1023,
                           "an accepted unit's message starts with its ID");

  std::string document, error;
  const bool built = BuildMesDocument(start ? MesRequestKind::Start : MesRequestKind::Complete, v[0].c_str(),
                                      v[1].c_str(), v[2].c_str(), v[3].c_str(), v[4].c_str(), document, error);
  if (!built) {
    FUZZ_CHECK(requests.empty() && !accepted && error == message, "a refused document is never sent");
    return 0;
  }
  FUZZ_CHECK(requests.size() == 1, "one request per call");
  const std::string& request = requests[0];
  bool valueHoldsPassword = false;
  for (const std::string& value : v) valueHoldsPassword = valueHoldsPassword || value.find(kPassword) != std::string::npos;
  if (!valueHoldsPassword) FUZZ_CHECK(request.find(kPassword) == std::string::npos, "the password is in no request");
  const std::string head = "POST /mes?line=7 HTTP/1.1\r\n"
                           "content-type: application/x-www-form-urlencoded\r\n"
                           "accept-language: en-us\r\n"
                           "accept-encoding: gzip, deflate\r\n"
                           "user-agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon; InfoPath.1)\r\n"
                           "connection: Keep-Alive\r\n"
                           "cache-control: no-cache\r\n"
                           "Host: " + g_server->address() + "\r\n"
                           "Content-Length: " + std::to_string(document.size()) + "\r\n\r\n";
  FUZZ_CHECK(request == head + document, "the request is the fixed head and exactly the document");

  if (!framed) return 0;
  if (cut) {
    FUZZ_CHECK(!accepted, "a reply cut short is never an acceptance");
    return 0;
  }
  if (status < 200) {
    FUZZ_CHECK(!accepted, "an interim reply alone is no answer");
    return 0;
  }
  if (status > 299) {
    FUZZ_CHECK(!accepted && std::strcmp(message, "error, no this page !") == 0, "a status outside 2xx refuses");
    return 0;
  }
  const std::string text = status == 204 ? "" : body.substr(0, body.find('\0'));
  const mesfuzz::Verdict rule = mesfuzz::RuleVerdict(start, text, id, mesfuzz::TrimmedRight(v[3]));
  FUZZ_CHECK(accepted == rule.accepted, "the verdict is the rules' on the body");
  FUZZ_CHECK(rule.message.substr(0, kMesMessageSize - 1) == message, "the message is the rules' on the body");
  return 0;
}
