// The PPP link: pppd on a pseudo-terminal, its frames carried in UDP
// datagrams to and from the gateway.
#pragma once

#include <signal.h>
#include <stdint.h>

#define TARVO_CTRL_CMD_HEARTBEAT 1
#define TARVO_CTRL_CMD_WORKER_EXIT 2

#define TARVO_TUNNEL_TYPE_DATA 0xC5
#define TARVO_TUNNEL_TYPE_HEARTBEAT 0xCA
#define TARVO_TUNNEL_HEADER_SIZE 8
#define TARVO_PPP_BLOCK_MAX 1500
#define TARVO_HEARTBEAT_PAYLOAD 30

// The link's status events.
#define TARVO_PPP_STATUS_CONNECT 1
#define TARVO_PPP_STATUS_DISCONNECT 2
#define TARVO_PPP_STATUS_CONNECTFAIL 3

// What "startppp" brings: texts end with a zero byte inside their 64 bytes.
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

typedef struct TunnelHeader {
  uint8_t type;
  uint8_t one;
  uint8_t zero[2];
  uint8_t streamId[4];  // big-endian
} TunnelHeader;

// How the link tells its status events; called under the link's lock, so
// it must not block.
typedef void (*TarvoPPPStatusReport)(int event);

int tarvoPPPInit(TarvoPPPStatusReport report);
int tarvoPPPStart(const PppStartConfig* cfg);
void tarvoPPPStop(void);
void tarvoPPPWaitExit(void);
void tarvoPPPQuit(void);

void ctrlPipeWriteCmd(int cmd);
int32_t ctrlPipeHandleCB(int32_t fd, int32_t flag);
int32_t ptyMasterHandleCB(int32_t fd, int32_t flag);
int32_t serverSocketHandleCB(int32_t fd, int32_t flag);
// Timer callbacks; their value is the generation of the link that armed
// the timer (1 for the first link after tarvoPPPInit), so a callback that
// comes after its link has ended does nothing to a later one.
void checkPPPTimerCB(union sigval value);
void heartBeatTimerCB(union sigval value);
