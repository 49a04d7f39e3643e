// Stand-in SIM library for the SIM fuzz target: every function answers
// what fuzz_pellor_answer set last (result, and a text or none).
#include <stdint.h>

#include <string>

namespace {
int32_t gResult = 1;
bool gNullText = false;
std::string gText;

int32_t Answer(char** text) {
  *text = gNullText ? nullptr : &gText[0];
  return gResult;
}
}  // namespace

extern "C" {
__attribute__((visibility("default"))) void fuzz_pellor_answer(int32_t result, const char* text, size_t size) {
  gResult = result;
  gNullText = text == nullptr;
  gText.assign(text ? text : "", text ? size : 0);
}
__attribute__((visibility("default"))) int32_t fmc_aka_get_imsi(char** text) { return Answer(text); }
__attribute__((visibility("default"))) int32_t fmc_aka_get_uimauth(char** text) { return Answer(text); }
__attribute__((visibility("default"))) int32_t fmc_md5_authentication(const char*, char** text) { return Answer(text); }
__attribute__((visibility("default"))) int32_t fmc_cave_authentication(const char*, char** text) { return Answer(text); }
}
