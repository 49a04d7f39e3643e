#include "FuzzCheck.h"

#include <sanitizer/common_interface_defs.h>

#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

void PropertyBroken(const char* file, int line, const char* condition, const char* what) {
  char text[1024];
  std::snprintf(text, sizeof text, "property broken at %s:%d: %s (%s)", file, line, what, condition);
  // The sanitizer's report stream stays open when the fuzzer closes the
  // target's standard error (-close_fd_mask), so the reason is never lost.
  __sanitizer_report_error_summary(text);
  std::fprintf(stderr, "%s\n", text);
  std::abort();
}

}  // namespace fuzzsupport
