// SIM replies from a stand-in library that the input drives, through the
// SIM port and the reply framing. The input is a list of requests:
//   kind (0 IMSI, 1 UIM value, 2 MD5 answer, 3 CAVE answer), the library's
//   result ('Y' for 1, 'N' for no text with 1, else the byte itself), the
//   text's length (2 bytes, little-endian) and its bytes, then for 2 and 3
//   the challenge's length (1 byte) and its bytes.
// Property: a request gives 1 and the library's text (up to its first zero
// byte) exactly when the library said 1 with a text that fits a reply (under
// 256 bytes); the reply frames say the same; every log line is one of the
// port's own texts, so none carries an answer or a challenge (the IMSI's
// own line excepted).
#include <dlfcn.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <device/Path.h>
#include <standin/LogRecorder.h>

#include <set>
#include <string>

#include "FuzzKit.h"
#include "simPort.h"
#include "tarvoComm.h"

namespace {

typedef void (*AnswerFn)(int32_t result, const char* text, size_t size);

AnswerFn Library() {
  static AnswerFn answer = [] {
    tollanfuzz::Setup(TOLLAN_FUZZ_PELLOR);
    void* lib = dlopen(device::Path("/system/lib/libpellor.so").c_str(), RTLD_NOW);
    AnswerFn fn = lib ? reinterpret_cast<AnswerFn>(dlsym(lib, "fuzz_pellor_answer")) : nullptr;
    if (!fn) abort();
    return fn;
  }();
  return answer;
}

const char* const kNames[] = {"tarvoSimGetIMSIRaw", "tarvoSimGetUIMAuthRaw", "tarvoSimMD5AuthenticationRaw",
                              "tarvoSimCaveAuthenticationRaw"};

// The lines a request may log, besides the IMSI's value line.
std::set<std::string> FixedLines() {
  std::set<std::string> lines;
  const char* const ends[] = {"call  end", "call  end", "call end", "call end"};
  for (int k = 0; k < 4; ++k) {
    lines.insert(std::string("[sim-port] ") + kNames[k] + " call  begin");
    lines.insert(std::string("[sim-port] ") + kNames[k] + " " + ends[k]);
  }
  return lines;
}

std::string Frame(const std::string& text) { return std::string(1, static_cast<char>(text.size())) + text; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AnswerFn answer = Library();
  static const std::set<std::string> fixed = FixedLines();
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) abort();
  size_t at = 0;
  while (at + 4 <= size) {
    const int kind = data[at] % 4;
    const uint8_t resultByte = data[at + 1];
    const size_t len = (data[at + 2] | (data[at + 3] << 8)) % 1024;
    at += 4;
    if (at + len > size) break;
    const std::string text(reinterpret_cast<const char*>(data + at), len);
    at += len;
    std::string challenge;
    if (kind >= 2) {
      if (at >= size) break;
      const size_t clen = data[at++];
      if (at + clen > size) break;
      challenge.assign(reinterpret_cast<const char*>(data + at), clen);
      at += clen;
    }
    const int32_t result = resultByte == 'Y' || resultByte == 'N' ? 1 : resultByte;
    const bool noText = resultByte == 'N';
    answer(result, noText ? nullptr : text.c_str(), text.size());

    char out[TARVO_SIM_BUF_SIZE];
    memset(out, 0x5A, sizeof(out));
    int ok = kind == 0   ? tarvoSimGetIMSIRaw(out)
             : kind == 1 ? tarvoSimGetUIMAuthRaw(out)
             : kind == 2 ? tarvoSimMD5AuthenticationRaw(challenge.c_str(), out)
                         : tarvoSimCaveAuthenticationRaw(challenge.c_str(), out);
    const std::string visible = text.substr(0, strnlen(text.c_str(), text.size()));
    const bool want = result == 1 && !noText && visible.size() < 256;
    if (ok != (want ? 1 : 0)) abort();
    if (ok && (strnlen(out, sizeof(out)) == sizeof(out) || visible != out)) abort();

    if (tarvoCommSendResult(pair[0], ok, out) != 1) abort();
    const std::string frames = tollanfuzz::Drain(pair[1]);
    if (frames != (ok ? Frame("succresult") + Frame(out) : Frame("fail"))) abort();

    const std::string imsiLine = "[sim-port] tarvoSimGetIMSIRaw get imsi=";
    const std::string errorLine = std::string("[sim-port] ") + kNames[kind] + " error ret=" + std::to_string(result);
    for (const auto& line : standin::TakeLogLines()) {
      if (fixed.count(line.text) || line.text == errorLine) continue;
      if (kind == 0 && ok && line.text == imsiLine + out) continue;
      abort();
    }
  }
  close(pair[0]);
  close(pair[1]);
  return 0;
}
