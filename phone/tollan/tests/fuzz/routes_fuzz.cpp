// The route file reading over any file: the first 7 bytes of the input ask
// (kind, metric as 2 bytes, host destination as 4), the rest is the file
// put at "/proc/net/route".
// Property: a route found matches what was asked (kind and its flags,
// interface, metric, destination); asking again with the metric found
// finds the same route; a route not found for one metric means that the
// first route of any metric has another metric.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <string>

#include "FuzzKit.h"
#include "tarvoNet.h"

namespace {

bool Same(const RouteInfo& a, const RouteInfo& b) {
  return a.dest == b.dest && a.gateway == b.gateway && a.mask == b.mask && a.metric == b.metric &&
         a.flags == b.flags;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = tollanfuzz::Setup(nullptr) + "/proc/net/route";
  if (size < 7) return 0;
  const int kind = data[0] % 3;  // 2: an unknown kind
  const int metric = static_cast<int16_t>(data[1] | (data[2] << 8));
  uint32_t dest;
  memcpy(&dest, data + 3, 4);
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data + 7),
                                                               static_cast<std::streamsize>(size - 7));
  RouteInfo found, again, any;
  memset(&found, 0, sizeof(found));
  const int ok = findInRouteTable("wl0", kind, metric, dest, &found);
  if (ok && kind == TARVO_ROUTE_KIND_DEFAULT && (found.dest != 0 || (found.flags & 3) != 3)) abort();
  if (ok && kind == TARVO_ROUTE_KIND_HOST && (found.dest == 0 || found.dest != dest || (found.flags & 5) != 5)) {
    abort();
  }
  if (ok && kind == 2) abort();
  if (ok && metric != -1 && found.metric != metric) abort();
  if (ok && (findInRouteTable("wl0", kind, found.metric, dest, &again) != 1 || !Same(found, again))) abort();
  if (!ok && metric != -1 && findInRouteTable("wl0", kind, -1, dest, &any) == 1 && any.metric == metric) abort();
  tollanfuzz::ForgetLog();
  return 0;
}
