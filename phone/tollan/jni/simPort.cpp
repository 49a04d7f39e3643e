/*
 * Forwards SIM identity and authentication requests to functions found at run time in a shared
 * library. tarvoSimRawInit opens the library and keeps its handle in gLib, which every request
 * needs, and tarvoSimRawQuit closes it. The public request functions only choose a Request record
 * and pass it to Run, which returns 1 with the text copied out, or 0.
 */
#include "simPort.h"

#include <dlfcn.h>
#include <stdint.h>
#include <string.h>

#include <device/Path.h>

#include <string>

#include "tarvoLog.h"

namespace {

const char kLibPath[] = "/system/lib/libpellor.so";
void* gLib = nullptr;

// dlsym returns an untyped pointer, so the compiler cannot check that these signatures match the
// library.
typedef int32_t (*GetFn)(char** text);
typedef int32_t (*AuthFn)(const char* challenge, char** text);

// Holds what differs between requests. errorLine is itself the format string, so it must take
// exactly one int.
struct Request {
  const char* symbol;
  const char* missingLine;
  const char* beginLine;
  const char* endLine;
  const char* errorLine;  // with %d
  bool logValue;          // only the IMSI is logged
};

const Request kImsi = {"fmc_aka_get_imsi",
                       "[sim-port] tarvoSimGetIMSIRaw wrong,  fmc_aka_get_imsi is no find",
                       "[sim-port] tarvoSimGetIMSIRaw call  begin", "[sim-port] tarvoSimGetIMSIRaw call  end",
                       "[sim-port] tarvoSimGetIMSIRaw error ret=%d", true};
const Request kUim = {"fmc_aka_get_uimauth",
                      "[sim-port] tarvoSimGetUIMAuthRaw wrong,  fmc_aka_get_uimauth is no find",
                      "[sim-port] tarvoSimGetUIMAuthRaw call  begin", "[sim-port] tarvoSimGetUIMAuthRaw call  end",
                      "[sim-port] tarvoSimGetUIMAuthRaw error ret=%d", false};
const Request kMd5 = {"fmc_md5_authentication",
                      "[sim-port] tarvoSimMD5AuthenticationRaw wrong,  fmc_md5_authentication is no find",
                      "[sim-port] tarvoSimMD5AuthenticationRaw call  begin",
                      "[sim-port] tarvoSimMD5AuthenticationRaw call end",
                      "[sim-port] tarvoSimMD5AuthenticationRaw error ret=%d", false};
const Request kCave = {"fmc_cave_authentication",
                       "[sim-port] tarvoSimCaveAuthenticationRaw wrong,  fmc_cave_authentication is no find",
                       "[sim-port] tarvoSimCaveAuthenticationRaw call  begin",
                       "[sim-port] tarvoSimCaveAuthenticationRaw call end",
                       "[sim-port] tarvoSimCaveAuthenticationRaw error ret=%d", false};

// One request: look the function up anew, call it, copy its text.
int Run(const Request& req, const char* challenge, bool withChallenge, char* out) {
  // Requests before a successful init or after quit end here, without a log line.
  if (!gLib || !out || (withChallenge && !challenge)) return 0;
  char* text = nullptr;
  void* fn = dlsym(gLib, req.symbol);
  if (!fn) {
    TLOGE("%s", req.missingLine);
    return 0;
  }
  TLOGI("%s", req.beginLine);
  int32_t ret = withChallenge ? reinterpret_cast<AuthFn>(fn)(challenge, &text)
                              : reinterpret_cast<GetFn>(fn)(&text);
  TLOGI("%s", req.endLine);
  if (ret != 1) {
    TLOGI(req.errorLine, ret);
    return 0;
  }
  // A missing text or one beyond the 255-byte frame is refused whole.
  size_t len = text ? strnlen(text, TARVO_SIM_BUF_SIZE) : TARVO_SIM_BUF_SIZE;
  // A length equal to the limit means no terminator was found within it. A null text is given the
  // same length to share this exit, where the logged ret is 1.
  if (len >= TARVO_SIM_BUF_SIZE) {
    TLOGI(req.errorLine, ret);
    return 0;
  }
  // The extra byte is the terminator, so out must have room for TARVO_SIM_BUF_SIZE bytes.
  memcpy(out, text, len + 1);
  if (req.logValue) TLOGI("[sim-port] tarvoSimGetIMSIRaw get imsi=%s", out);
  return 1;
}

}  // namespace

int tarvoSimRawInit(void) {
  std::string path = device::Path(kLibPath);
  // RTLD_NOW resolves undefined functions at once, so an unresolved one fails here and not during
  // a request.
  gLib = dlopen(path.c_str(), RTLD_NOW);
  if (!gLib) {
    // Reading dlerror clears it, so the result is kept for both uses.
    const char* err = dlerror();
    TLOGE("[sim-port] tarvoSimRawInit wrong,  dlopen error=%s", err ? err : "");
    return 0;
  }
  return 1;
}

void tarvoSimRawQuit(void) {
  if (gLib) dlclose(gLib);
  // Clearing the handle makes later requests return 0 and a repeated quit harmless.
  gLib = nullptr;
}

int tarvoSimGetIMSIRaw(char* out) { return Run(kImsi, nullptr, false, out); }
int tarvoSimGetUIMAuthRaw(char* out) { return Run(kUim, nullptr, false, out); }
int tarvoSimMD5AuthenticationRaw(const char* challenge, char* out) { return Run(kMd5, challenge, true, out); }
int tarvoSimCaveAuthenticationRaw(const char* challenge, char* out) { return Run(kCave, challenge, true, out); }
