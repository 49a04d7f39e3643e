// Local command and status sockets: one client each, length-byte framing.
#pragma once

#include <stdint.h>

#include "tarvoHandle.h"

#define TARVO_CMD_SOCKET "/dev/socket/tollan-cmd"
#define TARVO_INFO_SOCKET "/dev/socket/tollan-info"

#define TARVO_PPP_STATUS_CONNECT 1
#define TARVO_PPP_STATUS_DISCONNECT 2
#define TARVO_PPP_STATUS_CONNECTFAIL 3

typedef struct PppStartConfig {
  char ip[64];
  char port[64];
  char streamid[64];
  char user[64];
  char password[64];
  char apnType[64];
  char ctrlIP[64];
  int32_t hb;
} PppStartConfig;

int tarvoCommInit(void);
int tarvoCommStart(HandleTable* handle);
void tarvoCommStop(void);
void tarvoCommCloseServerSockets(void);

int sendStringToSocket(int fd, const char* text);
int getStringFromSocket(int fd, char* buf, int capacity);
// success 1 with a value: "succresult" + value; success 0: "fail".
int tarvoCommSendResult(int fd, int success, const char* value);
void tarvoCommSendPPPStatus(int event);

int32_t cmdAcceptHandleCB(int32_t fd, int32_t flag);
int32_t infoAcceptHandleCB(int32_t fd, int32_t flag);
int32_t cmdSocketHandleCB(int32_t fd, int32_t flag);
int32_t infoSocketHandleCB(int32_t fd, int32_t flag);
