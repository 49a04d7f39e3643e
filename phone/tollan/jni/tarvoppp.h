// The PPP link: pppd on a pseudo-terminal, its frames carried in UDP
// datagrams to and from the gateway.
#pragma once

#include <signal.h>
#include <stdint.h>

#include "tarvoComm.h"

#define TARVO_CTRL_CMD_HEARTBEAT 1
#define TARVO_CTRL_CMD_WORKER_EXIT 2

#define TARVO_TUNNEL_TYPE_DATA 0xC5
#define TARVO_TUNNEL_TYPE_HEARTBEAT 0xCA
#define TARVO_TUNNEL_HEADER_SIZE 8
#define TARVO_PPP_BLOCK_MAX 1500
#define TARVO_HEARTBEAT_PAYLOAD 30

typedef struct TunnelHeader {
  uint8_t type;
  uint8_t one;
  uint8_t zero[2];
  uint8_t streamId[4];  // big-endian
} TunnelHeader;

int tarvoPPPInit(void);
int tarvoPPPStart(const PppStartConfig* cfg);
void tarvoPPPStop(void);
void tarvoPPPWaitExit(void);
void tarvoPPPQuit(void);

void ctrlPipeWriteCmd(int cmd);
int32_t ctrlPipeHandleCB(int32_t fd, int32_t flag);
int32_t ptyMasterHandleCB(int32_t fd, int32_t flag);
int32_t serverSocketHandleCB(int32_t fd, int32_t flag);
void checkPPPTimerCB(union sigval value);
void heartBeatTimerCB(union sigval value);
