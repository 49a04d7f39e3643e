/*
 * Prepares the process-wide fake USB state and collects debug output in g_debug through a hook,
 * for targets to drain between inputs.
 */
#include "WorkerHarness.h"

#include "AdbApi.h"
#include "Diagnostics.h"
#include "PortSlots.h"

#include <cstdlib>

namespace workerfuzz {
namespace {
std::vector<std::string> g_debug;
}

void OpenPhoneSlot() {
  fakeadb::Reset();
  fakeadb::AddPhone("FUZZ0");
  // Binding comes before the scan, and a failed set-up aborts at once.
  if (!station::BindAdbApi(fakeadb::Resolve)) std::abort();
  station::ScanInterfaces(station::AcceptAnyInterface);
  if (!station::PortSlots()[0].name) std::abort();
  station::SetDebugOutHook([](const std::string& line) { g_debug.push_back(line); });
}

std::vector<std::string> TakeDebugLines() {
  std::vector<std::string> out;
  out.swap(g_debug);
  return out;
}

}  // namespace workerfuzz
