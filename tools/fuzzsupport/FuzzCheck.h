// The property a fuzz target keeps besides "no crash": FUZZ_CHECK names the
// broken rule and ends the run, so libFuzzer records the input as a finding
// and the replay test fails.
#pragma once

namespace fuzzsupport {

[[noreturn]] void PropertyBroken(const char* file, int line, const char* condition, const char* what);

}  // namespace fuzzsupport

#define FUZZ_CHECK(condition, what)                                                     \
  do {                                                                                  \
    if (!(condition)) ::fuzzsupport::PropertyBroken(__FILE__, __LINE__, #condition, what); \
  } while (0)
