#include "tarvoUtils.h"

#include <arpa/inet.h>
#include <cutils/properties.h>
#include <fcntl.h>
#include <string.h>

#include "tarvoLog.h"
#include "tarvoNet.h"
#include "tarvoUtilsState.h"

#ifndef TARVO_WAP_PROXY_HOST
#define TARVO_WAP_PROXY_HOST "10.0.0.172"
#endif

namespace {

const char kWapProxyUrl[] = "http://" TARVO_WAP_PROXY_HOST ":80/";
const char kProxyKey[] = "net.gprs.http-proxy";

struct DnsStore {
  char dns1[256];
  char dns2[256];
  bool saved;
};
DnsStore gDns;

// The value may be longer than a property value, so go through the
// property buffer and copy.
void ReadProperty(const char* key, char* out, size_t outSize) {
  char value[PROPERTY_VALUE_MAX];
  property_get(key, value, "");
  strncpy(out, value, outSize - 1);
  out[outSize - 1] = '\0';
}

// name needs room for PROPERTY_VALUE_MAX bytes; tiwlan0 is used when the property is unset.
void WifiName(char* name) { property_get("wifi.interface", name, "tiwlan0"); }

// A host route's destination: 0.0.0.0 is no host, and its route would
// never be found again to be deleted.
bool HostAddress(const char* text, uint32_t* addr) { return tarvoUtilParseIPv4(text, addr) && *addr != 0; }

}  // namespace

int tarvoUtilInit(void) {
  memset(&gDns, 0, sizeof(gDns));
  tarvoUtilResetPPPdState();
  return 1;
}

void tarvoUtilQuit(void) {}

void tarvoUtilSetCloseOnExec(int fd) {
  // 0 is taken as "no descriptor", the same convention the link state follows.
  if (fd == 0) return;
  fcntl(fd, F_SETFD, FD_CLOEXEC);
}

void tarvoUtilWipe(void* buf, size_t size) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(buf);
  while (size--) *p++ = 0;
}

// addr is written only on success, so the caller's earlier value survives a bad text.
int tarvoUtilParseIPv4(const char* text, uint32_t* addr) {
  struct in_addr a;
  if (!text || inet_pton(AF_INET, text, &a) != 1) return 0;
  *addr = a.s_addr;
  return 1;
}

void tarvoUtilDelInvalidDefaultRouteForWifi(void) {
  char ifName[PROPERTY_VALUE_MAX];
  WifiName(ifName);
  TLOGI("[tollan-util] tarvoUtilDelInvalidDefaultRouteForWifi  ifName=%s", ifName);
  RouteInfo route;
  if (tarvoNetGetDefaultRouteSpecific(ifName, &route, 0)) tarvoNetDelRoute(ifName, &route);
}

int tarvoUtilAddHostRouteForWifi(const char* ipAddr) {
  if (!ipAddr) return 0;
  char ifName[PROPERTY_VALUE_MAX];
  WifiName(ifName);
  TLOGI("[tollan-util] tarvoUtilAddHostRouteForWifi() ifname=%s ipaddr=%s", ifName, ipAddr);
  uint32_t addr;
  if (!HostAddress(ipAddr, &addr)) {
    TLOGE("[tollan-util] tarvoUtilAddHostRouteForWifi() wrong, not an IPv4 address");
    return 0;
  }
  RouteInfo route;
  if (!tarvoNetGetDefaultRoute(ifName, &route)) {
    TLOGE("[tollan-util] tarvoUtilAddHostRouteForWifi() wrong, get default route wrong");
    return 0;
  }
  tarvoNetPrintRoute(&route);
  return tarvoNetAddHostRoute(ifName, addr, route.gateway);
}

void tarvoUtilDelHostRouteForWifi(const char* ipAddr) {
  if (!ipAddr) return;
  char ifName[PROPERTY_VALUE_MAX];
  WifiName(ifName);
  TLOGI("[tollan-util] tarvoUtilDelHostRouteForWifi() ifname=%s", ifName);
  uint32_t addr;
  if (!HostAddress(ipAddr, &addr)) {
    TLOGE("[tollan-util] tarvoUtilDelHostRouteForWifi() wrong, not an IPv4 address");
    return;
  }
  tarvoNetDelHostRoute(ifName, addr);
}

void tarvoUtilSaveDns(void) {
  // A second save before a restore replaces the first backup.
  memset(gDns.dns1, 0, sizeof(gDns.dns1));
  memset(gDns.dns2, 0, sizeof(gDns.dns2));
  ReadProperty("net.dns1", gDns.dns1, sizeof(gDns.dns1));
  ReadProperty("net.dns2", gDns.dns2, sizeof(gDns.dns2));
  gDns.saved = true;
}

void tarvoUtilRestoreDns(void) {
  if (!gDns.saved) return;
  // One restore per save: a repeated call returns above and leaves newer DNS values alone.
  gDns.saved = false;
  property_set("net.dns1", gDns.dns1);
  property_set("net.dns2", gDns.dns2);
}

int tarvoUtilSetHttpProxy(const char* apnType) {
  const char* value = nullptr;
  if (apnType && strcmp(apnType, "net") == 0) {
    value = "";
  } else if (apnType && strcmp(apnType, "wap") == 0) {
    value = kWapProxyUrl;
  } else {
    // Any other type, null included, leaves the property as it was; the comparison is
    // case-sensitive.
    TLOGE("[tollan-util] tarvoUtilSetHttpProxy()  error, apnType wrong =%s", apnType ? apnType : "");
    return 0;
  }
  TLOGI("[tollan-util] tarvoUtilSetHttpProxy()  key=%s, val=%s", kProxyKey, value);
  property_set(kProxyKey, value);
  return 1;
}
