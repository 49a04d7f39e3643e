#include "tarvoNet.h"

#include <arpa/inet.h>
#include <errno.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <device/Path.h>

#include <string>

#include "tarvoLog.h"

namespace {

const char kRouteFile[] = "/proc/net/route";

void SetInAddr(struct sockaddr* sa, uint32_t addr) {
  struct sockaddr_in* in = reinterpret_cast<struct sockaddr_in*>(sa);
  in->sin_family = AF_INET;
  in->sin_port = 0;
  in->sin_addr.s_addr = addr;
}

// The text lies in a buffer that inet_ntoa reuses, so the next call overwrites it: use one result
// before asking for another, and not two in one log line.
const char* Dotted(uint32_t addr) {
  struct in_addr a;
  a.s_addr = addr;
  return inet_ntoa(a);
}

// The routing requests count metrics from 1 in a short, the route file
// from 0 in 32 bits: a route of metric m is asked for as m + 1. A metric a
// request cannot carry is asked for as 0, which deletes a route of any
// metric that matches destination, mask, gateway and device.
short RequestMetric(uint32_t fileMetric) {
  return fileMetric < 32767u ? static_cast<short>(fileMetric + 1u) : 0;
}

// One route request on a throw-away socket; failures are logged with the
// caller's texts. 1 when the kernel took it.
int RouteRequest(unsigned long request, struct rtentry* rt, const char* socketFail, const char* ioctlFail) {
  // The socket carries no traffic; it only gives the ioctl a descriptor to work on. Both log texts
  // must hold exactly one %s, for the error text.
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) {
    TLOGE(socketFail, strerror(errno));
    return 0;
  }
  int ok = 1;
  if (ioctl(s, request, rt) < 0) {
    TLOGE(ioctlFail, strerror(errno));
    ok = 0;
  }
  close(s);
  return ok;
}

// Passes over the heading line of the route file. False means the file ended before a newline, so
// there are no entries to read.
bool SkipLine(FILE* f) {
  int c;
  while ((c = fgetc(f)) != EOF) {
    if (c == '\n') return true;
  }
  return false;
}

// findInRouteTable, and the metric as the file shows it (a RouteInfo
// keeps 16 bits of it).
int FindRoute(const char* ifName, int kind, int metric, uint32_t dest, RouteInfo* out, uint32_t* fileMetric) {
  if (kind != TARVO_ROUTE_KIND_HOST && kind != TARVO_ROUTE_KIND_DEFAULT) return 0;
  FILE* f = device::Fopen(kRouteFile, "r");
  if (!f) {
    TLOGE("[tollan-net] findInRouteTable() fail ,open file error,  err=%s", strerror(errno));
    return 0;
  }
  int found = 0;
  if (SkipLine(f)) {
    char name[64];
    unsigned int lineDest, lineGw, lineFlags, lineMask;
    int refCnt, use, lineMetric, mtu, window, irtt;
    while (fscanf(f, "%63s%X%X%X%d%d%d%X%d%d%d\n", name, &lineDest, &lineGw, &lineFlags, &refCnt,
                  &use, &lineMetric, &lineMask, &mtu, &window, &irtt) == 11) {
      bool kindMatch;
      if (kind == TARVO_ROUTE_KIND_DEFAULT) {
        kindMatch = lineDest == 0 && (lineFlags & RTF_UP) && (lineFlags & RTF_GATEWAY);
      } else {
        kindMatch = lineDest != 0 && lineDest == dest && (lineFlags & RTF_UP) && (lineFlags & RTF_HOST);
      }
      if (!kindMatch || !ifName || strcmp(name, ifName) != 0) continue;
      if (metric != -1 && static_cast<int16_t>(lineMetric) != metric) continue;
      if (fileMetric) *fileMetric = static_cast<uint32_t>(lineMetric);
      if (out) {
        out->dest = lineDest;
        out->gateway = lineGw;
        out->mask = lineMask;
        out->metric = static_cast<int16_t>(lineMetric);
        out->flags = static_cast<uint16_t>(lineFlags);
      }
      found = 1;
      break;
    }
  }
  fclose(f);
  return found;
}

int DelRoute(const char* ifName, const RouteInfo* route, short requestMetric) {
  struct rtentry rt;
  memset(&rt, 0, sizeof(rt));
  char dev[IFNAMSIZ + 1] = {0};
  strncpy(dev, ifName, IFNAMSIZ);
  SetInAddr(&rt.rt_dst, route->dest);
  SetInAddr(&rt.rt_gateway, route->gateway);
  SetInAddr(&rt.rt_genmask, route->mask);
  rt.rt_flags = route->flags;
  rt.rt_metric = requestMetric;
  rt.rt_dev = dev;
  return RouteRequest(SIOCDELRT, &rt, "[tollan-net] tarvoNetDelRoute() socket wong errstr=%s",
                      "[tollan-net] tarvoNetDelRoute() ioctl wong errstr=%s");
}

}  // namespace

int findInRouteTable(const char* ifName, int kind, int metric, uint32_t dest, RouteInfo* out) {
  return FindRoute(ifName, kind, metric, dest, out, nullptr);
}

// As tarvoNetGetDefaultRoute, but for one metric; a metric of -1 makes the two alike.
int tarvoNetGetDefaultRouteSpecific(const char* ifName, RouteInfo* out, int metric) {
  if (!ifName || !out) return 0;
  if (!findInRouteTable(ifName, TARVO_ROUTE_KIND_DEFAULT, metric, 0, out)) {
    TLOGE("[tollan-net] tarvoNetGetDefaultRouteSpecific() no find route item");
    return 0;
  }
  return 1;
}

int tarvoNetGetDefaultRoute(const char* ifName, RouteInfo* out) {
  if (!ifName || !out) return 0;
  if (!findInRouteTable(ifName, TARVO_ROUTE_KIND_DEFAULT, -1, 0, out)) {
    TLOGE("[tollan-net] tarvoNetGetDefaultRoute() no find route item");
    return 0;
  }
  return 1;
}

int tarvoNetAddRoute(const char* ifName, const RouteInfo* route, int isNet) {
  if (!ifName || !route) return 0;
  struct rtentry rt;
  memset(&rt, 0, sizeof(rt));
  char dev[IFNAMSIZ + 1] = {0};
  strncpy(dev, ifName, IFNAMSIZ);
  SetInAddr(&rt.rt_dst, route->dest);
  SetInAddr(&rt.rt_genmask, route->mask);
  rt.rt_metric = RequestMetric(static_cast<uint16_t>(route->metric));
  rt.rt_dev = dev;
  rt.rt_flags = RTF_UP;
  if (!isNet) rt.rt_flags |= RTF_HOST;
  if (route->gateway != 0) {
    rt.rt_flags |= RTF_GATEWAY;
    SetInAddr(&rt.rt_gateway, route->gateway);
  }
  return RouteRequest(SIOCADDRT, &rt, "[tollan-net] tarvoNetAddRoute() socket wong errstr=%s",
                      "[tollan-net] tarvoNetAddRoute() ioctl wong, errstr=%s");
}

int tarvoNetDelRoute(const char* ifName, const RouteInfo* route) {
  if (!ifName || !route) return 0;
  return DelRoute(ifName, route, RequestMetric(static_cast<uint16_t>(route->metric)));
}

// Adds a route for one address with an all-ones mask and metric 0; a gateway of 0 gives a direct
// route.
int tarvoNetAddHostRoute(const char* ifName, uint32_t addr, uint32_t gateway) {
  if (!ifName) return 0;
  TLOGI("[tollan-net] tarvoNetAddHostRoute() ifName=%s", ifName);
  TLOGI("[tollan-net] tarvoNetAddHostRoute() ip=%s", Dotted(addr));
  TLOGI("[tollan-net] tarvoNetAddHostRoute() gw=%s", Dotted(gateway));
  RouteInfo route;
  route.dest = addr;
  route.gateway = gateway;
  route.mask = 0xFFFFFFFFu;
  route.metric = 0;
  route.flags = 0;
  return tarvoNetAddRoute(ifName, &route, 0);
}

void tarvoNetDelHostRoute(const char* ifName, uint32_t addr) {
  if (!ifName) return;
  RouteInfo route;
  uint32_t metric = 0;
  if (!FindRoute(ifName, TARVO_ROUTE_KIND_HOST, -1, addr, &route, &metric)) {
    TLOGE("[tollan-net] tarvoNetDelHostRoute() no find route item");
    return;
  }
  DelRoute(ifName, &route, RequestMetric(metric));
}

void tarvoNetPrintRoute(const RouteInfo* route) {
  if (!route) return;
  TLOGI("[tarvo-net] print route info : dest=%x, gway=%x, mask=%x ", route->dest, route->gateway,
        route->mask);
  TLOGI("[tarvo-net] print route info : dest=%s", Dotted(route->dest));
  TLOGI("[tarvo-net] print route info : gway=%s", Dotted(route->gateway));
  TLOGI("[tarvo-net] print route info : mask=%s ", Dotted(route->mask));
  TLOGI("[tarvo-net] print route info : metric=%d ", route->metric);
}

// Gives 0 and leaves *addr alone when the interface is missing or has no IPv4 address. A name too
// long for ifr_name is cut, and the zeroed structure keeps it terminated.
int tarvoNetGetIfAddr(const char* ifName, uint32_t* addr) {
  if (!ifName || !addr) return 0;
  struct ifreq ifr;
  memset(&ifr, 0, sizeof(ifr));
  strncpy(ifr.ifr_name, ifName, sizeof(ifr.ifr_name) - 1);
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return 0;
  int ok = 0;
  if (ioctl(s, SIOCGIFADDR, &ifr) == 0) {
    *addr = reinterpret_cast<struct sockaddr_in*>(&ifr.ifr_addr)->sin_addr.s_addr;
    ok = 1;
  }
  close(s);
  return ok;
}

// The caller owns the returned descriptor. Failures after socket() close it again.
int tarvoNetCreateLocalServerSocket(const char* path) {
  std::string real = device::Path(path);
  struct sockaddr_un addr;
  memset(&addr, 0, sizeof(addr));
  addr.sun_family = AF_UNIX;
  // The path must leave room for its terminator in sun_path, hence >= and not >.
  if (real.size() >= sizeof(addr.sun_path)) {
    TLOGE("[tollan-net] tarvoNetCreateLocalServerSocket() fail  bind socket wrong,  err=%d:%s",
          ENAMETOOLONG, strerror(ENAMETOOLONG));
    return -1;
  }
  memcpy(addr.sun_path, real.c_str(), real.size());
  // A socket file left by an earlier run would make bind fail with EADDRINUSE.
  unlink(real.c_str());
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) {
    int err = errno;
    TLOGE("[tollan-net] tarvoNetCreateLocalServerSocket() fail ,open socket wrong,  err=%d:%s", err,
          strerror(err));
    return -1;
  }
  if (bind(s, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr)) < 0) {
    int err = errno;
    TLOGE("[tollan-net] tarvoNetCreateLocalServerSocket() fail  bind socket wrong,  err=%d:%s", err,
          strerror(err));
    close(s);
    return -1;
  }
  // bind creates the file with a mode cut by the umask, so the mode can be widened only after it.
  // Connecting needs write permission on the file.
  chmod(real.c_str(), 0666);
  if (listen(s, 1) < 0) {
    int err = errno;
    TLOGE("[tollan-net] tarvoNetCreateLocalServerSocket() fail  listen socket wrong,  err=%d:%s", err,
          strerror(err));
    close(s);
    return -1;
  }
  return s;
}
