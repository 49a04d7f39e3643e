/*
 * Serves the daemon's command client and its status client from the descriptor loop. tarvoCommInit
 * opens the two listeners, tarvoCommStart registers them, and the accept callbacks put a new
 * client in place of the former one. A readable command client leads to cmdSocketHandleCB, which
 * reads one command, passes it to a SIM or PPP handler that reads its own arguments, and closes
 * the client when a message failed. PPP events enter through tarvoCommSendPPPStatus and share the
 * status client's state under gInfoMutex. tarvoCommStop must run before
 * tarvoCommCloseServerSockets, because it unregisters the listeners by their numbers.
 */
#include "tarvoComm.h"

#include <cutils/properties.h>
#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <mutex>

#include "simPort.h"
#include "tarvoLog.h"
#include "tarvoNet.h"
#include "tarvoUtils.h"
#include "tarvoppp.h"

namespace {

// A client's message comes or goes whole within this time, or the client
// is closed: one that stalls or stops reading cannot hold the main loop.
const int kClientLimitMs = 2000;
// Root, the system user and the radio user.
const uid_t kClientUids[] = {0, 1000, 1001};

// In these four, 0 means no descriptor; closeClientSocket and tarvoCommCloseServerSockets skip a
// 0.
int gCmdListenFd = 0;
int gInfoListenFd = 0;
int gCmdClientFd = 0;
int gInfoClientFd = 0;
HandleTable* gCurHandle = nullptr;

// Serialises status events with closing or replacing the status client.
std::mutex gInfoMutex;
// The status client could not take an event: shut down, the loop closes it.
bool gInfoShutDown = false;

// The monotonic clock keeps a deadline in place when the wall clock is set.
long long NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits for the events until the deadline; a signal does not end the wait.
bool WaitReady(int fd, short events, long long deadline) {
  for (;;) {
    // The remaining time is worked out again on each pass, so repeated signals do not extend the
    // wait. Past the deadline, poll still looks once with a timeout of 0.
    long long left = deadline - NowMs();
    struct pollfd p = {fd, events, 0};
    int r = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    // An error or hang-up also counts as ready: the caller's next recv or send then reports it.
    if (r > 0) return true;
    if (r == 0 || errno != EINTR) return false;
  }
}

bool Retry(int err) { return err == EINTR || err == EAGAIN || err == EWOULDBLOCK; }

// The bytes received by the deadline (fewer at the end of the stream), or
// -1 when the receive failed before any came.
ssize_t RecvAll(int fd, char* buf, size_t n, long long deadline) {
  size_t got = 0;
  while (got < n) {
    // Receiving comes before waiting, so bytes already there are taken even when the deadline has
    // passed.
    ssize_t r = recv(fd, buf + got, n - got, MSG_DONTWAIT);
    if (r > 0) {
      got += static_cast<size_t>(r);
    } else if (r == 0) {
      break;
    } else if (!Retry(errno)) {
      return got > 0 ? static_cast<ssize_t>(got) : -1;
    } else if (errno != EINTR && !WaitReady(fd, POLLIN, deadline)) {
      break;
    }
  }
  return static_cast<ssize_t>(got);
}

// As RecvAll, for sending.
ssize_t SendAll(int fd, const char* buf, size_t n, long long deadline) {
  size_t sent = 0;
  while (sent < n) {
    // MSG_NOSIGNAL makes a closed peer show up as an EPIPE error instead of a SIGPIPE signal.
    ssize_t r = send(fd, buf + sent, n - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (r > 0) {
      sent += static_cast<size_t>(r);
    } else if (r < 0 && !Retry(errno)) {
      return sent > 0 ? static_cast<ssize_t>(sent) : -1;
    } else if ((r == 0 || errno != EINTR) && !WaitReady(fd, POLLOUT, deadline)) {
      break;
    }
  }
  return static_cast<ssize_t>(sent);
}

// Sends one length byte and then the text without its terminator, both under the same deadline:
// "succ" goes out as the byte 4 and four letters. Gives 1 only when the whole message went out.
int SendMessage(int fd, const char* text, long long deadline) {
  size_t len = strlen(text);
  if (len > 255) {
    TLOGE("[tarvo-comm] send strlen to socket fail, ret=%d", -1);
    return 0;
  }
  // The length travels as an unsigned byte, so 200 is sent as 0xC8 and the reader must not take it
  // as signed.
  char n = static_cast<char>(static_cast<unsigned char>(len));
  ssize_t ret = SendAll(fd, &n, 1, deadline);
  if (ret != 1) {
    TLOGE("[tarvo-comm] send strlen to socket fail, ret=%d", static_cast<int>(ret));
    return 0;
  }
  if (len == 0) return 1;
  ret = SendAll(fd, text, len, deadline);
  if (ret != static_cast<ssize_t>(len)) {
    TLOGE("[tarvo-comm] send str to socket fail, ret=%d", static_cast<int>(ret));
    return 0;
  }
  return 1;
}

// Unregisters before closing, while the number still belongs to this client; tarvoHandleDelFD ends
// the process when a valid descriptor is not in the table. gCurHandle must still be set, and for
// the status client the caller holds gInfoMutex.
void closeClientSocket(int* client) {
  if (*client == 0) return;
  tarvoHandleDelFD(gCurHandle, *client);
  close(*client);
  *client = 0;
}

// Reads the property afresh for each peer, so a changed list counts from the next connection. With
// "10023, 10107" both ids match; an item such as "10x" is skipped.
bool ListedClient(uid_t uid) {
  char list[PROPERTY_VALUE_MAX];
  property_get(TARVO_CLIENTS_PROPERTY, list, "");
  char* save = nullptr;
  for (char* item = strtok_r(list, ",", &save); item; item = strtok_r(nullptr, ",", &save)) {
    while (*item == ' ') ++item;
    char* end = nullptr;
    unsigned long v = strtoul(item, &end, 10);
    while (end && *end == ' ') ++end;
    // The digit test is needed because strtoul also accepts a sign and would turn "-1" into a huge
    // number.
    if (end != item && end && *end == '\0' && *item >= '0' && *item <= '9' && v == uid) return true;
  }
  return false;
}

// The command socket answers SIM requests and changes routes: only known
// users may use it, whatever the socket file's mode.
bool PeerAllowed(int fd) {
  struct ucred cred;
  socklen_t len = sizeof(cred);
  // The kernel recorded these credentials when the peer connected; the client does not send them
  // itself.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
    TLOGE("[tollan-comm] cmd socket refuses uid=%d", -1);
    return false;
  }
  for (uid_t uid : kClientUids) {
    if (cred.uid == uid) return true;
  }
  if (ListedClient(cred.uid)) return true;
  TLOGE("[tollan-comm] cmd socket refuses uid=%d", static_cast<int>(cred.uid));
  return false;
}

// Turns a failed accept into 0, the value that means no client here.
int AcceptClient(int listenFd, const char* what) {
  int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    TLOGE("[tollan-comm] can't accept %s socket err=%d:%s", what, err, strerror(err));
    return 0;
  }
  return fd;
}

// The result tells whether the client took the reply, not whether the SIM answered: a SIM failure
// is sent as "fail" and the connection stays open.
bool HandleSim(int fd, int (*get)(char*)) {
  char value[TARVO_SIM_BUF_SIZE];
  memset(value, 0, sizeof(value));
  int ok = get(value);
  int sent = tarvoCommSendResult(fd, ok, value);
  tarvoUtilWipe(value, sizeof(value));
  return sent != 0;
}

// Reads the challenge first, at most 127 bytes to leave room for the terminator. A challenge that
// cannot be read gets no reply, and the false result makes the caller close the client.
bool HandleAuth(int fd, int (*auth)(const char*, char*)) {
  char input[128];
  if (!getStringFromSocket(fd, input, sizeof(input))) return false;
  char value[TARVO_SIM_BUF_SIZE];
  memset(value, 0, sizeof(value));
  int ok = auth(input, value);
  int sent = tarvoCommSendResult(fd, ok, value);
  tarvoUtilWipe(input, sizeof(input));
  tarvoUtilWipe(value, sizeof(value));
  return sent != 0;
}

// Reads eight strings in a fixed order, which the && chain keeps; the first failure ends the
// reading and nothing is started. The client gets no reply on this socket.
bool HandleStartPpp(int fd) {
  PppStartConfig cfg;
  memset(&cfg, 0, sizeof(cfg));
  char hb[32];
  bool ok = getStringFromSocket(fd, cfg.ip, sizeof(cfg.ip)) &&
            getStringFromSocket(fd, cfg.port, sizeof(cfg.port)) &&
            getStringFromSocket(fd, cfg.streamid, sizeof(cfg.streamid)) &&
            getStringFromSocket(fd, cfg.user, sizeof(cfg.user)) &&
            getStringFromSocket(fd, cfg.password, sizeof(cfg.password)) &&
            getStringFromSocket(fd, cfg.apnType, sizeof(cfg.apnType)) &&
            getStringFromSocket(fd, hb, sizeof(hb)) && getStringFromSocket(fd, cfg.ctrlIP, sizeof(cfg.ctrlIP));
  if (ok) {
    cfg.hb = strcmp(hb, "1") == 0 ? 1 : 0;
    tarvoPPPStart(&cfg);
  }
  // The settings hold the password and live on this stack frame, so tarvoPPPStart must not keep a
  // pointer to them.
  tarvoUtilWipe(&cfg, sizeof(cfg));
  return ok;
}

}  // namespace

// Gives 0 as soon as one listener fails. A command listener opened before that stays open until
// tarvoCommCloseServerSockets.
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
  // A listener that could not be opened is 0 here, and tarvoHandleAddFD refuses 0, so the other
  // one can still serve.
  tarvoHandleAddFD(gCurHandle, gCmdListenFd, cmdAcceptHandleCB);
  tarvoHandleAddFD(gCurHandle, gInfoListenFd, infoAcceptHandleCB);
  return 1;
}

// Needs a tarvoCommStart before it, or the assertion ends the process. Clients go first because
// closeClientSocket uses gCurHandle; the listeners are only unregistered and remain open.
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

int sendStringToSocket(int fd, const char* text) { return SendMessage(fd, text, NowMs() + kClientLimitMs); }

// One deadline covers the length byte and the text. An empty message gives an empty string and
// counts as success. After a failure the stream may stand in the middle of a message, so the
// caller has to close the client.
int getStringFromSocket(int fd, char* buf, int capacity) {
  const long long deadline = NowMs() + kClientLimitMs;
  unsigned char n = 0;
  ssize_t ret = RecvAll(fd, reinterpret_cast<char*>(&n), 1, deadline);
  if (ret != 1) {
    TLOGE("[tollan-comm] getStringFromSocket fail, recv strlen fail, ret=%d", static_cast<int>(ret));
    return 0;
  }
  // Keeps a byte for the terminator: with a capacity of 64, a length of 63 fits and 64 is refused
  // with its text still unread.
  if (n >= capacity) return 0;
  memset(buf, 0, capacity);
  if (n == 0) return 1;
  ret = RecvAll(fd, buf, n, deadline);
  if (ret != n) {
    TLOGE("[tollan-comm] getStringFromSocket fail, recv str fail, ret=%d", static_cast<int>(ret));
    return 0;
  }
  return 1;
}

// Success without a value gives the single message "succ". With a value two messages follow each
// other, and the value is not sent when "succresult" failed.
int tarvoCommSendResult(int fd, int success, const char* value) {
  if (success && value) return sendStringToSocket(fd, "succresult") && sendStringToSocket(fd, value);
  return sendStringToSocket(fd, success ? "succ" : "fail");
}

void tarvoCommSendPPPStatus(int event) {
  const char* word = event == TARVO_PPP_STATUS_CONNECT       ? "connect"
                     : event == TARVO_PPP_STATUS_DISCONNECT  ? "disconnect"
                     : event == TARVO_PPP_STATUS_CONNECTFAIL ? "connectfail"
                                                             : nullptr;
  if (!word) return;
  std::lock_guard<std::mutex> lock(gInfoMutex);
  if (gInfoClientFd == 0 || gInfoShutDown) return;
  // The link's lock may be held: no waiting for the client.
  const long long now = NowMs();
  // With a deadline of now, each send gets just what the socket buffer accepts at once. An event
  // cut short would leave the reader off a message boundary, so the connection is given up.
  if (SendMessage(gInfoClientFd, "pppstatus", now) && SendMessage(gInfoClientFd, word, now)) return;
  TLOGE("[tollan-comm] status client takes no more events");
  // Shutting down leaves the descriptor and its table entry to the loop, whose recv then sees the
  // end of the stream in infoSocketHandleCB. Until then gInfoShutDown drops further events.
  shutdown(gInfoClientFd, SHUT_RDWR);
  gInfoShutDown = true;
}

int32_t cmdAcceptHandleCB(int32_t fd, int32_t flag) {
  if (flag != 0) return 0;
  TLOGI("[tollan-comm] accept cmd socket");
  int client = AcceptClient(fd, "cmd");
  if (client == 0) return 0;
  // A refused peer does not take the current client's place.
  if (!PeerAllowed(client)) {
    close(client);
    return 0;
  }
  // The former client gives up its table slot before the new one takes a slot.
  closeClientSocket(&gCmdClientFd);
  tarvoHandleAddFD(gCurHandle, client, cmdSocketHandleCB);
  gCmdClientFd = client;
  return 0;
}

int32_t infoAcceptHandleCB(int32_t fd, int32_t flag) {
  if (flag != 0) return 0;
  TLOGI("[tollan-comm]  accept info socket");
  int client = AcceptClient(fd, "info");
  if (client == 0) return 0;
  std::lock_guard<std::mutex> lock(gInfoMutex);
  closeClientSocket(&gInfoClientFd);
  tarvoHandleAddFD(gCurHandle, client, infoSocketHandleCB);
  gInfoClientFd = client;
  // The mark belonged to the former client; left set, it would silence the new one.
  gInfoShutDown = false;
  return 0;
}

// Nothing is expected from the status client, but its bytes must be read and dropped, or select
// would report it as ready again and again. The end of the stream or a real error closes it.
int32_t infoSocketHandleCB(int32_t fd, int32_t flag) {
  if (flag != 0) return 0;
  char drop[20];
  ssize_t ret = recv(fd, drop, sizeof(drop), MSG_DONTWAIT);
  if (ret < 0 && Retry(errno)) return 0;
  if (ret <= 0) {
    TLOGE("[tollan-comm] infoSocketHandleCB wrong, recv fail");
    std::lock_guard<std::mutex> lock(gInfoMutex);
    closeClientSocket(&gInfoClientFd);
    gInfoShutDown = false;
  }
  return 0;
}

// Handles one command per call; further ones wait for the next pass of the loop. It returns 0 even
// on failure, because a 1 would end the daemon's main loop.
int32_t cmdSocketHandleCB(int32_t fd, int32_t flag) {
  if (flag != 0) return 0;
  char cmd[64];
  if (!getStringFromSocket(fd, cmd, sizeof(cmd))) {
    TLOGE("[tollan-comm] cmdSocketHandleCB wrong, get cmd fail");
    closeClientSocket(&gCmdClientFd);
    return 0;
  }
  // A failed argument or reply closes the client, so that the next
  // command starts on a frame boundary.
  bool clientOk = true;
  if (strcmp(cmd, "getimsi") == 0) {
    clientOk = HandleSim(fd, tarvoSimGetIMSIRaw);
  } else if (strcmp(cmd, "getauth") == 0) {
    clientOk = HandleSim(fd, tarvoSimGetUIMAuthRaw);
  } else if (strcmp(cmd, "caveauth") == 0) {
    clientOk = HandleAuth(fd, tarvoSimCaveAuthenticationRaw);
  } else if (strcmp(cmd, "md5auth") == 0) {
    clientOk = HandleAuth(fd, tarvoSimMD5AuthenticationRaw);
  } else if (strcmp(cmd, "startppp") == 0) {
    clientOk = HandleStartPpp(fd);
  } else if (strcmp(cmd, "stopppp") == 0) {
    tarvoPPPStop();
  } else {
    // An unknown command gets no reply, and the client stays connected.
    TLOGE("[tollan-comm] cmdSocketHandleCB() wrong, wrong cmd = %s", cmd);
  }
  if (!clientOk) closeClientSocket(&gCmdClientFd);
  return 0;
}
