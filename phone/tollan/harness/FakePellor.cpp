// Stand-in SIM library: the four functions the daemon looks up. The result
// of every call comes from QN_PELLOR_RESULT (default 1); QN_PELLOR_LONG=1
// hands back a 300-byte text. Built once more without the CAVE function.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>

namespace {

std::string gText;

int32_t Answer(const std::string& value, char** text) {
  const char* r = getenv("QN_PELLOR_RESULT");
  int32_t result = r ? atoi(r) : 1;
  const char* longText = getenv("QN_PELLOR_LONG");
  gText = (longText && strcmp(longText, "1") == 0) ? std::string(300, 'x') : value;
  *text = result == 1 ? &gText[0] : nullptr;
  return result;
}

std::string Reversed(const char* s) {
  std::string r(s);
  std::reverse(r.begin(), r.end());
  return r;
}

}  // namespace

extern "C" {
__attribute__((visibility("default"))) int32_t fmc_aka_get_imsi(char** text) {
  return Answer("460031234567890", text);
}
__attribute__((visibility("default"))) int32_t fmc_aka_get_uimauth(char** text) {
  return Answer("uimauth-5a5a", text);
}
__attribute__((visibility("default"))) int32_t fmc_md5_authentication(const char* challenge, char** text) {
  return Answer("md5:" + Reversed(challenge), text);
}
#ifndef PELLOR_NO_CAVE
__attribute__((visibility("default"))) int32_t fmc_cave_authentication(const char* challenge, char** text) {
  return Answer("cave:" + Reversed(challenge), text);
}
#endif
}
