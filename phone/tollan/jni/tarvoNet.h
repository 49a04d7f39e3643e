// IPv4 routes (kernel route table and routing requests), an interface's
// address, and the local listening sockets.
#pragma once

#include <stdint.h>

typedef struct RouteInfo {
  uint32_t dest;     // network order
  uint32_t gateway;  // network order
  uint32_t mask;     // network order
  int16_t metric;
  uint16_t flags;
} RouteInfo;

#define TARVO_ROUTE_KIND_HOST 0
#define TARVO_ROUTE_KIND_DEFAULT 1

int findInRouteTable(const char* ifName, int kind, int metric, uint32_t dest, RouteInfo* out);
int tarvoNetGetDefaultRouteSpecific(const char* ifName, RouteInfo* out, int metric);
int tarvoNetGetDefaultRoute(const char* ifName, RouteInfo* out);
// Add and delete give 1 when the kernel took the request.
int tarvoNetAddRoute(const char* ifName, const RouteInfo* route, int isNet);
int tarvoNetDelRoute(const char* ifName, const RouteInfo* route);
int tarvoNetAddHostRoute(const char* ifName, uint32_t addr, uint32_t gateway);
void tarvoNetDelHostRoute(const char* ifName, uint32_t addr);
void tarvoNetPrintRoute(const RouteInfo* route);
int tarvoNetGetIfAddr(const char* ifName, uint32_t* addr);

// A listening Unix stream socket at the (device) path, or -1.
int tarvoNetCreateLocalServerSocket(const char* path);
