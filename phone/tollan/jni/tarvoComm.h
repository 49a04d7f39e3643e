// Local command and status sockets: one client each, length-byte framing.
#pragma once

#include <stdint.h>

#include "tarvoHandle.h"

#define TARVO_CMD_SOCKET "/dev/socket/tollan-cmd"
#define TARVO_INFO_SOCKET "/dev/socket/tollan-info"

// Command clients allowed besides root, system (1000) and radio (1001):
// user ids, comma-separated.
#define TARVO_CLIENTS_PROPERTY "tarvo.tollan.clients"

int tarvoCommInit(void);
int tarvoCommStart(HandleTable* handle);
void tarvoCommStop(void);
void tarvoCommCloseServerSockets(void);

// A message goes or comes whole within the client time limit, or fails.
int sendStringToSocket(int fd, const char* text);
int getStringFromSocket(int fd, char* buf, int capacity);
// success 1 with a value: "succresult" + value; success 0: "fail".
// 0 when the client could not take it.
int tarvoCommSendResult(int fd, int success, const char* value);
// Never blocks: a status client that cannot take an event whole is shut
// down and closed by the loop.
void tarvoCommSendPPPStatus(int event);

int32_t cmdAcceptHandleCB(int32_t fd, int32_t flag);
int32_t infoAcceptHandleCB(int32_t fd, int32_t flag);
int32_t cmdSocketHandleCB(int32_t fd, int32_t flag);
int32_t infoSocketHandleCB(int32_t fd, int32_t flag);
