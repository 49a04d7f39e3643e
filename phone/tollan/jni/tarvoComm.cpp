#include "tarvoComm.h"

#include <errno.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <mutex>

#include "simPort.h"
#include "tarvoLog.h"
#include "tarvoNet.h"
#include "tarvoUtils.h"
#include "tarvoppp.h"

namespace {

// A client that sends a length byte and then stalls must not hold the
// main loop: every receive on a client waits at most this long.
const int kClientRecvTimeoutMs = 2000;

int gCmdListenFd = 0;
int gInfoListenFd = 0;
int gCmdClientFd = 0;
int gInfoClientFd = 0;
HandleTable* gCurHandle = nullptr;

// Serialises status events with closing or replacing the status client.
std::mutex gInfoMutex;

void closeClientSocket(int* client) {
  if (*client == 0) return;
  tarvoHandleDelFD(gCurHandle, *client);
  close(*client);
  *client = 0;
}

void SetRecvTimeout(int fd) {
  struct timeval tv;
  tv.tv_sec = kClientRecvTimeoutMs / 1000;
  tv.tv_usec = (kClientRecvTimeoutMs % 1000) * 1000;
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
}

int AcceptClient(int listenFd, const char* what) {
  int fd = accept(listenFd, nullptr, nullptr);
  if (fd < 0) {
    int err = errno;
    TLOGE("[tollan-comm] can't accept %s socket err=%d:%s", what, err, strerror(err));
    return 0;
  }
  tarvoUtilSetCloseOnExec(fd);
  SetRecvTimeout(fd);
  return fd;
}

void HandleSim(int fd, int (*get)(char*)) {
  char value[TARVO_SIM_BUF_SIZE];
  memset(value, 0, sizeof(value));
  int ok = get(value);
  tarvoCommSendResult(fd, ok, value);
}

void HandleAuth(int fd, int (*auth)(const char*, char*)) {
  char input[128];
  if (!getStringFromSocket(fd, input, sizeof(input))) return;
  char value[TARVO_SIM_BUF_SIZE];
  memset(value, 0, sizeof(value));
  int ok = auth(input, value);
  tarvoCommSendResult(fd, ok, value);
  memset(input, 0, sizeof(input));
  memset(value, 0, sizeof(value));
}

void HandleStartPpp(int fd) {
  PppStartConfig cfg;
  memset(&cfg, 0, sizeof(cfg));
  char hb[32];
  if (!getStringFromSocket(fd, cfg.ip, sizeof(cfg.ip)) ||
      !getStringFromSocket(fd, cfg.port, sizeof(cfg.port)) ||
      !getStringFromSocket(fd, cfg.streamid, sizeof(cfg.streamid)) ||
      !getStringFromSocket(fd, cfg.user, sizeof(cfg.user)) ||
      !getStringFromSocket(fd, cfg.password, sizeof(cfg.password)) ||
      !getStringFromSocket(fd, cfg.apnType, sizeof(cfg.apnType)) ||
      !getStringFromSocket(fd, hb, sizeof(hb)) ||
      !getStringFromSocket(fd, cfg.ctrlIP, sizeof(cfg.ctrlIP))) {
    memset(&cfg, 0, sizeof(cfg));
    return;
  }
  cfg.hb = strcmp(hb, "1") == 0 ? 1 : 0;
  tarvoPPPStart(&cfg);
  memset(&cfg, 0, sizeof(cfg));
}

}  // namespace

int tarvoCommInit(void) {
  gCmdListenFd = gInfoListenFd = gCmdClientFd = gInfoClientFd = 0;
  gCurHandle = nullptr;
  int fd = tarvoNetCreateLocalServerSocket(TARVO_CMD_SOCKET);
  if (fd < 0) {
    TLOGE("[tollan-comm] can't open cmd socket");
    return 0;
  }
  gCmdListenFd = fd;
  tarvoUtilSetCloseOnExec(gCmdListenFd);
  fd = tarvoNetCreateLocalServerSocket(TARVO_INFO_SOCKET);
  if (fd < 0) {
    TLOGE("[tollan-comm] can't open info socket");
    return 0;
  }
  gInfoListenFd = fd;
  tarvoUtilSetCloseOnExec(gInfoListenFd);
  return 1;
}

int tarvoCommStart(HandleTable* handle) {
  TLOGI("[tollan-comm] tarvoCommStart() ...");
  if (!handle) return 0;
  gCurHandle = handle;
  tarvoHandleAddFD(gCurHandle, gCmdListenFd, cmdAcceptHandleCB);
  tarvoHandleAddFD(gCurHandle, gInfoListenFd, infoAcceptHandleCB);
  return 1;
}

void tarvoCommStop(void) {
  TARVO_ASSERT(gCurHandle != NULL, "tarvoComm");
  closeClientSocket(&gCmdClientFd);
  {
    std::lock_guard<std::mutex> lock(gInfoMutex);
    closeClientSocket(&gInfoClientFd);
  }
  tarvoHandleDelFD(gCurHandle, gCmdListenFd);
  tarvoHandleDelFD(gCurHandle, gInfoListenFd);
  gCurHandle = nullptr;
}

void tarvoCommCloseServerSockets(void) {
  if (gCmdListenFd != 0) close(gCmdListenFd);
  gCmdListenFd = 0;
  if (gInfoListenFd != 0) close(gInfoListenFd);
  gInfoListenFd = 0;
}

int sendStringToSocket(int fd, const char* text) {
  size_t len = strlen(text);
  if (len > 255) {
    TLOGE("[tarvo-comm] send strlen to socket fail, ret=%d", -1);
    return 0;
  }
  unsigned char n = static_cast<unsigned char>(len);
  ssize_t ret = send(fd, &n, 1, 0);
  if (ret != 1) {
    TLOGE("[tarvo-comm] send strlen to socket fail, ret=%d", static_cast<int>(ret));
    return 0;
  }
  if (len == 0) return 1;
  ret = send(fd, text, len, 0);
  if (ret != static_cast<ssize_t>(len)) {
    TLOGE("[tarvo-comm] send str to socket fail, ret=%d", static_cast<int>(ret));
    return 0;
  }
  return 1;
}

int getStringFromSocket(int fd, char* buf, int capacity) {
  unsigned char n = 0;
  ssize_t ret = recv(fd, &n, 1, 0);
  if (ret != 1) {
    TLOGE("[tollan-comm] getStringFromSocket fail, recv strlen fail, ret=%d", static_cast<int>(ret));
    return 0;
  }
  if (n >= capacity) {
    // The text is read and dropped, so that the next message is read
    // from its own length byte.
    char drop[255];
    recv(fd, drop, n, MSG_WAITALL);
    return 0;
  }
  memset(buf, 0, capacity);
  if (n == 0) return 1;
  // One call; it gathers a text that arrives in pieces, within the timeout.
  ret = recv(fd, buf, n, MSG_WAITALL);
  if (ret != n) {
    TLOGE("[tollan-comm] getStringFromSocket fail, recv str fail, ret=%d", static_cast<int>(ret));
    return 0;
  }
  return 1;
}

int tarvoCommSendResult(int fd, int success, const char* value) {
  if (success && value) {
    if (sendStringToSocket(fd, "succresult")) sendStringToSocket(fd, value);
  } else if (success) {
    sendStringToSocket(fd, "succ");
  } else {
    sendStringToSocket(fd, "fail");
  }
  return 1;
}

void tarvoCommSendPPPStatus(int event) {
  const char* word = event == TARVO_PPP_STATUS_CONNECT       ? "connect"
                     : event == TARVO_PPP_STATUS_DISCONNECT  ? "disconnect"
                     : event == TARVO_PPP_STATUS_CONNECTFAIL ? "connectfail"
                                                             : nullptr;
  if (!word) return;
  std::lock_guard<std::mutex> lock(gInfoMutex);
  if (gInfoClientFd == 0) return;
  if (sendStringToSocket(gInfoClientFd, "pppstatus")) sendStringToSocket(gInfoClientFd, word);
}

int32_t cmdAcceptHandleCB(int32_t fd, int32_t flag) {
  if (flag != 0) return 0;
  TLOGI("[tollan-comm] accept cmd socket");
  closeClientSocket(&gCmdClientFd);
  int client = AcceptClient(fd, "cmd");
  if (client == 0) return 0;
  tarvoHandleAddFD(gCurHandle, client, cmdSocketHandleCB);
  gCmdClientFd = client;
  return 0;
}

int32_t infoAcceptHandleCB(int32_t fd, int32_t flag) {
  if (flag != 0) return 0;
  TLOGI("[tollan-comm]  accept info socket");
  std::lock_guard<std::mutex> lock(gInfoMutex);
  closeClientSocket(&gInfoClientFd);
  int client = AcceptClient(fd, "info");
  if (client == 0) return 0;
  tarvoHandleAddFD(gCurHandle, client, infoSocketHandleCB);
  gInfoClientFd = client;
  return 0;
}

int32_t infoSocketHandleCB(int32_t fd, int32_t flag) {
  if (flag != 0) return 0;
  char drop[20];
  ssize_t ret = recv(fd, drop, sizeof(drop), 0);
  if (ret <= 0) {
    TLOGE("[tollan-comm] infoSocketHandleCB wrong, recv fail");
    std::lock_guard<std::mutex> lock(gInfoMutex);
    closeClientSocket(&gInfoClientFd);
  }
  return 0;
}

int32_t cmdSocketHandleCB(int32_t fd, int32_t flag) {
  if (flag != 0) return 0;
  char cmd[64];
  if (!getStringFromSocket(fd, cmd, sizeof(cmd))) {
    TLOGE("[tollan-comm] cmdSocketHandleCB wrong, get cmd fail");
    closeClientSocket(&gCmdClientFd);
    return 0;
  }
  if (strcmp(cmd, "getimsi") == 0) {
    HandleSim(fd, tarvoSimGetIMSIRaw);
  } else if (strcmp(cmd, "getauth") == 0) {
    HandleSim(fd, tarvoSimGetUIMAuthRaw);
  } else if (strcmp(cmd, "caveauth") == 0) {
    HandleAuth(fd, tarvoSimCaveAuthenticationRaw);
  } else if (strcmp(cmd, "md5auth") == 0) {
    HandleAuth(fd, tarvoSimMD5AuthenticationRaw);
  } else if (strcmp(cmd, "startppp") == 0) {
    HandleStartPpp(fd);
  } else if (strcmp(cmd, "stopppp") == 0) {
    tarvoPPPStop();
  } else {
    TLOGE("[tollan-comm] cmdSocketHandleCB() wrong, wrong cmd = %s", cmd);
  }
  return 0;
}
