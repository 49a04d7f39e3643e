/*
 * Carries pppd's byte stream between a pseudo-terminal and one connected UDP socket, for a single
 * link held in gLink. tarvoPPPStart sets up routes, a DNS backup, descriptors and pppd, then
 * starts a worker thread that dispatches the descriptors' handlers. Timer threads look for the
 * address of ppp1 and request heartbeats, the latter through a control pipe so that the worker
 * does the sending. Start, stop, exit handling and timer work serialize on gLinkMutex; the
 * descriptor handlers never take it, which lets a stop join the worker while holding the lock.
 * tarvoPPPInit must come first.
 */
#include "tarvoppp.h"

#include <arpa/inet.h>
#include <cutils/properties.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <device/Sleep.h>

#include <atomic>
#include <mutex>

#include "tarvoHandle.h"
#include "tarvoLog.h"
#include "tarvoNet.h"
#include "tarvoTiming.h"
#include "tarvoUtils.h"

namespace {

const char kEnableKey[] = "tarvo.tollan.enable";
const char kPppIf[] = "ppp1";
const int kCheckPeriodMs = 200;
const int kHeartbeatPeriodMs = 60000;
// At 200 ms a check, 150 failures are tolerated; the 151st, about 30.2 s after the start, ends the
// link.
const int kMaxFailedChecks = 150;
// A master without a slave holder reports EIO at once; this keeps the
// worker from spinning on it.
const unsigned long long kEioPauseMicros = 20000;

// A descriptor of 0 means "not open". The worker reads the stream id, sockets and table without
// the lock, so they must stay unchanged from its creation until it is joined.
struct LinkState {
  bool started;
  // Counts the starts; the link's timers carry it.
  int generation;
  PppStartConfig cfg;
  int32_t streamId;
  int ctrlPipe[2];
  int ptyMaster;
  int udpSocket;
  pthread_t worker;
  bool workerCreated;
  // Atomic because the worker polls it without gLinkMutex; taking the lock there would deadlock
  // with a stop that holds it during the join.
  std::atomic<bool> running;
  HandleTable table;
  TarvoTimer checkTimer;
  TarvoTimer heartbeatTimer;
  int checkCount;
  bool timeout;
  // The host routes this start added (control address, gateway).
  bool ctrlRouteAdded;
  bool ipRouteAdded;
};

LinkState gLink;
TarvoPPPStatusReport gReport = nullptr;
// Start, stop, the end of pppd, quit and the timers' work, one at a time.
std::recursive_mutex gLinkMutex;

// Both buffers belong to the worker's handlers and need no lock while there is a single worker.
// Each holds 8 + 1500 = 1508 bytes, with the header's room in front so that a payload needs no
// second copy.
uint8_t gRxBuf[TARVO_TUNNEL_HEADER_SIZE + TARVO_PPP_BLOCK_MAX];
uint8_t gTxBuf[TARVO_TUNNEL_HEADER_SIZE + TARVO_PPP_BLOCK_MAX];

// The stream id goes out big-endian: 258 becomes the bytes 0, 0, 1, 2 at offsets 4 to 7. buf must
// have at least 8 bytes.
void FillHeader(uint8_t* buf, uint8_t type, int32_t streamId) {
  buf[0] = type;
  buf[1] = 1;
  buf[2] = 0;
  buf[3] = 0;
  uint32_t be = htonl(static_cast<uint32_t>(streamId));
  memcpy(buf + 4, &be, 4);
}

void Report(int event) {
  if (gReport) gReport(event);
}

// Unregisters before closing, since the system may hand the same number to the next descriptor
// opened. Zeroing it makes a repeated call harmless.
void CloseFd(int* fd, bool registered) {
  if (*fd == 0) return;
  if (registered) tarvoHandleDelFD(&gLink.table, *fd);
  close(*fd);
  *fd = 0;
}

void CloseLinkDescriptors() {
  CloseFd(&gLink.udpSocket, true);
  CloseFd(&gLink.ptyMaster, true);
  // The write end was never added to the table, so only the read end is unregistered.
  CloseFd(&gLink.ctrlPipe[1], false);
  CloseFd(&gLink.ctrlPipe[0], true);
}

void DelHostRoutes(const PppStartConfig& cfg) {
  tarvoUtilDelHostRouteForWifi(cfg.ctrlIP);
  // Equal addresses share one route, as in tarvoPPPStart, so it is deleted once.
  if (strcmp(cfg.ip, cfg.ctrlIP) != 0) tarvoUtilDelHostRouteForWifi(cfg.ip);
}

// A failed start takes back what its earlier steps set, and only that.
int FailStart() {
  // Descriptors not yet opened are still 0 and get skipped, so this serves a failure at any step.
  // It does not touch pppd, the worker or the timers, so it may be used only before they are
  // started.
  CloseLinkDescriptors();
  tarvoUtilRestoreDns();
  if (gLink.ctrlRouteAdded) tarvoUtilDelHostRouteForWifi(gLink.cfg.ctrlIP);
  if (gLink.ipRouteAdded) tarvoUtilDelHostRouteForWifi(gLink.cfg.ip);
  property_set(kEnableKey, "false");
  tarvoUtilWipe(gLink.cfg.password, sizeof(gLink.cfg.password));
  return 0;
}

// Timer work only for the link that armed the timer: timer ids are reused,
// and a callback may come after its timer was deleted.
bool OwnTimer(union sigval value, TarvoTimer timer) {
  // Call with gLinkMutex held. For example, a late callback carrying 1 fails once the second link
  // has raised generation to 2; the handle test rejects one whose timer was deleted within the
  // same link.
  return gLink.started && value.sival_int == gLink.generation && timer != TARVO_NO_TIMER;
}

void* workerThread(void*) {
  TLOGI("[tollan-ppp] workerThread star...");
  while (gLink.running.load()) tarvoHandleWaitDealFDs(&gLink.table);
  TLOGI("[tollan-ppp] workerThread end...");
  return nullptr;
}

// Needs the control pipe still open, because the exit command travels through it. The worker then
// clears running itself and the join waits for its last round of handlers.
void stopWorkerThread() {
  if (!gLink.running.load() || !gLink.workerCreated) return;
  TLOGI("[tollan-ppp] stopWorkerThread begin");
  ctrlPipeWriteCmd(TARVO_CTRL_CMD_WORKER_EXIT);
  pthread_join(gLink.worker, nullptr);
  gLink.workerCreated = false;
  gLink.running.store(false);
  TLOGI("[tollan-ppp] stopWorkerThread end");
}

// Runs on the worker, reached through the control pipe. The packet is 38 bytes: the 8-byte header
// and 30 zero bytes.
void doCmdHeartBeat() {
  TLOGI("[tollan-ppp] doCmdHeartBeat() do");
  uint8_t packet[TARVO_TUNNEL_HEADER_SIZE + TARVO_HEARTBEAT_PAYLOAD];
  memset(packet, 0, sizeof(packet));
  FillHeader(packet, TARVO_TUNNEL_TYPE_HEARTBEAT, gLink.streamId);
  if (send(gLink.udpSocket, packet, sizeof(packet), 0) < 0) {
    TLOGE("[tollan-ppp] doCmdHeartBeat() fail, send wrong err=%s", strerror(errno));
  }
}

// Call with gLinkMutex held; a second call does nothing. The order matters: timers go first so
// that no new expiry arrives, and the worker is joined before its descriptors are closed, or it
// could use a closed or reused number. The configuration is needed until the routes are gone, so
// the password is wiped last.
void StopLocked() {
  if (!gLink.started) return;
  TLOGI("[tollan-ppp] tarvoPPPStop() .... ");
  if (gLink.cfg.hb == 1) tarvoUtilDeleteTimer(&gLink.heartbeatTimer);
  tarvoUtilDeleteTimer(&gLink.checkTimer);
  tarvoUtilStopPPPd();
  stopWorkerThread();
  CloseLinkDescriptors();
  tarvoUtilRestoreDns();
  DelHostRoutes(gLink.cfg);
  property_set(kEnableKey, "false");
  gLink.started = false;
  tarvoUtilWipe(gLink.cfg.password, sizeof(gLink.cfg.password));
}

}  // namespace

int tarvoPPPInit(TarvoPPPStatusReport report) {
  std::lock_guard<std::recursive_mutex> lock(gLinkMutex);
  gReport = report;
  gLink.started = false;
  gLink.generation = 0;
  memset(&gLink.cfg, 0, sizeof(gLink.cfg));
  gLink.streamId = 0;
  gLink.ctrlPipe[0] = gLink.ctrlPipe[1] = 0;
  gLink.ptyMaster = 0;
  gLink.udpSocket = 0;
  gLink.workerCreated = false;
  gLink.running.store(false);
  gLink.checkCount = 0;
  gLink.timeout = false;
  gLink.ctrlRouteAdded = gLink.ipRouteAdded = false;
  // Zeroed storage would not do here: TARVO_NO_TIMER is -1, and tarvoUtilDeleteTimer skips only
  // that value.
  gLink.checkTimer = TARVO_NO_TIMER;
  gLink.heartbeatTimer = TARVO_NO_TIMER;
  tarvoHandleInit(&gLink.table);
  TLOGI("[tollan-ppp] tarvoPPPInit  is ok");
  property_set("ro.config.su2.tarvo", "true");
  property_set("ro.config.tarvoenable", "1");
  return 1;
}

// Gives 0 for a null cfg, a link already started, a bad address, or a failure to set up the pipe,
// pseudo-terminal or socket.
int tarvoPPPStart(const PppStartConfig* cfg) {
  if (!cfg) return 0;
  std::lock_guard<std::recursive_mutex> lock(gLinkMutex);
  if (gLink.started) return 0;
  // The precision bounds each text, since cfg's own terminators are not relied on until the copy
  // below has been cut to 63 characters.
  TLOGI("[tollan-ppp] tarvoPPPStart cfg ip=%.63s port=%.63s streamid=%.63s user=%.63s apnType=%.63s "
        "ctrlIP=%.63s hb=%d",
        cfg->ip, cfg->port, cfg->streamid, cfg->user, cfg->apnType, cfg->ctrlIP, cfg->hb);
  gLink.timeout = false;
  gLink.cfg = *cfg;
  gLink.cfg.ip[63] = gLink.cfg.port[63] = gLink.cfg.streamid[63] = gLink.cfg.user[63] = '\0';
  gLink.cfg.password[63] = gLink.cfg.apnType[63] = gLink.cfg.ctrlIP[63] = '\0';
  gLink.streamId = static_cast<int32_t>(strtol(gLink.cfg.streamid, nullptr, 10));
  // Both addresses must be dotted IPv4 texts: anything else would become
  // 255.255.255.255 and get a host route.
  struct sockaddr_in gw;
  memset(&gw, 0, sizeof(gw));
  uint32_t ctrlAddr = 0;
  // Checked before any route or property is changed, so a rejected start has nothing to undo but
  // the password copy. ctrlAddr serves only the check; the route helper parses the text again.
  if (!tarvoUtilParseIPv4(gLink.cfg.ip, &gw.sin_addr.s_addr) || !tarvoUtilParseIPv4(gLink.cfg.ctrlIP, &ctrlAddr)) {
    TLOGE("[tollan-ppp] tarvoPPPStart fail, not an IPv4 address");
    tarvoUtilWipe(gLink.cfg.password, sizeof(gLink.cfg.password));
    return 0;
  }
  ++gLink.generation;

  if (tarvoUtilIsPPPdRunning()) tarvoUtilStopPPPd();
  tarvoUtilDelInvalidDefaultRouteForWifi();
  // A host route outranks a default route, so traffic to these addresses stays on Wi-Fi even if
  // the default route later points to ppp1. The flags record what FailStart has to take back.
  gLink.ctrlRouteAdded = tarvoUtilAddHostRouteForWifi(gLink.cfg.ctrlIP) == 1;
  gLink.ipRouteAdded =
      strcmp(gLink.cfg.ip, gLink.cfg.ctrlIP) != 0 && tarvoUtilAddHostRouteForWifi(gLink.cfg.ip) == 1;
  // Must precede pppd, whose connection may change these properties, and the first FailStart,
  // which restores them.
  tarvoUtilSaveDns();
  if (property_set(kEnableKey, "true") != 0) {
    TLOGE("[tollan-ppp] tarvoPPPStart fail, property_set wrong, %s", kEnableKey);
  }

  if (pipe2(gLink.ctrlPipe, O_CLOEXEC) != 0) {
    TLOGE("[tollan-ppp] openCtrlPipe() fail, pipe() wrong, err=%s", strerror(errno));
    TLOGE("[tollan-ppp] tarvoPPPStart fail,  openCtrlPipe() wrong");
    gLink.ctrlPipe[0] = gLink.ctrlPipe[1] = 0;
    return FailStart();
  }
  tarvoUtilSetCloseOnExec(gLink.ctrlPipe[0]);
  tarvoUtilSetCloseOnExec(gLink.ctrlPipe[1]);
  tarvoHandleAddFD(&gLink.table, gLink.ctrlPipe[0], ctrlPipeHandleCB);

  char slavePath[TARVO_PTY_PATH_LEN];
  memset(slavePath, 0, sizeof(slavePath));
  // Kept local until the call succeeds, so that after a failure ptyMaster is still 0 and FailStart
  // skips it.
  int master = 0;
  if (!tarvoUtilGetPTY(&master, slavePath)) {
    TLOGE("[tollan-ppp] tarvoPPPStart fail,  tarvoUtilGetPTY() wrong");
    return FailStart();
  }
  gLink.ptyMaster = master;
  tarvoUtilSetCloseOnExec(gLink.ptyMaster);
  tarvoHandleAddFD(&gLink.table, gLink.ptyMaster, ptyMasterHandleCB);

  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) {
    TLOGE("[tollan-ppp] tarvoPPPStart fail,  create upd socket wrong, err=%s", strerror(errno));
    return FailStart();
  }
  gLink.udpSocket = s;
  tarvoUtilSetCloseOnExec(gLink.udpSocket);
  tarvoHandleAddFD(&gLink.table, gLink.udpSocket, serverSocketHandleCB);
  // Connecting also fixes the peer, which is why the later send calls name no address.
  gw.sin_family = AF_INET;
  gw.sin_port = htons(static_cast<uint16_t>(strtol(gLink.cfg.port, nullptr, 10)));
  // Unconnected, the socket would take datagrams from anyone.
  if (connect(s, reinterpret_cast<struct sockaddr*>(&gw), sizeof(gw)) != 0) {
    TLOGE("[tollan-ppp] tarvoPPPStart fail,  connect upd socket wrong, err=%s", strerror(errno));
    return FailStart();
  }

  // A type other than net or wap is logged and the start goes on with the proxy unchanged.
  tarvoUtilSetHttpProxy(gLink.cfg.apnType);
  tarvoUtilStartPPPd(slavePath, gLink.cfg.user, gLink.cfg.password, "1");

  // Set before the thread exists; otherwise the worker could read false and leave its loop at
  // once.
  gLink.running.store(true);
  int err = pthread_create(&gLink.worker, nullptr, workerThread, nullptr);
  if (err != 0) {
    gLink.running.store(false);
    gLink.workerCreated = false;
    TLOGE("[tollan-ppp] tarvoPPPStart fail, can't create worker thread err=%s", strerror(err));
  } else {
    gLink.workerCreated = true;
    device::SleepMicros(tarvoTimingMicros(20000));
  }

  TLOGI("[tollan-ppp] tarvoPPPStart  start ppp check timer ");
  gLink.checkCount = 0;
  // A timer that expires before this function returns waits for gLinkMutex, and by then started is
  // true; without the lock OwnTimer would turn it away.
  tarvoUtilStartCycleTimer(gLink.generation, tarvoTimingMs(kCheckPeriodMs), &gLink.checkTimer, checkPPPTimerCB);
  if (gLink.cfg.hb == 1) {
    tarvoUtilStartCycleTimer(gLink.generation, tarvoTimingMs(kHeartbeatPeriodMs), &gLink.heartbeatTimer,
                             heartBeatTimerCB);
  }
  gLink.started = true;
  return 1;
}

void tarvoPPPStop(void) {
  std::lock_guard<std::recursive_mutex> lock(gLinkMutex);
  StopLocked();
}

void tarvoPPPWaitExit(void) {
  std::lock_guard<std::recursive_mutex> lock(gLinkMutex);
  // Only the end of the last pppd started is the link's.
  if (tarvoUtilWaitPPPdExit() < 0) return;
  property_set(kEnableKey, "false");
  // A check timer still armed means ppp1 was never seen with an address, so pppd ended before
  // connecting.
  if (gLink.checkTimer != TARVO_NO_TIMER) {
    TLOGI("[tollan-ppp] tarvoPPPWaitExit, ppp is connect fail");
    tarvoUtilDeleteTimer(&gLink.checkTimer);
    Report(TARVO_PPP_STATUS_CONNECTFAIL);
    StopLocked();
  } else if (gLink.timeout) {
    // checkPPPTimerCB has already reported this failure; the flag keeps it from being reported
    // again as a disconnect.
    gLink.timeout = false;
    TLOGI("[tollan-ppp] tarvoPPPWaitExit, by ppp is connect timeout");
  } else {
    TLOGI("[tollan-ppp] tarvoPPPWaitExit, by ppp is passive disconnect");
    Report(TARVO_PPP_STATUS_DISCONNECT);
  }
}

void tarvoPPPQuit(void) {
  std::lock_guard<std::recursive_mutex> lock(gLinkMutex);
  if (gLink.started) {
    TLOGI("[tollan-ppp] tarvoPPPQuit  stop ppp for tollan exit");
    StopLocked();
    // Locks gLinkMutex again on the same thread, which is why the mutex is recursive.
    tarvoPPPWaitExit();
  }
  tarvoHandleDestroy(&gLink.table);
  TLOGI("[tollan-ppp] tarvoPPPQuit  is ok");
}

void ctrlPipeWriteCmd(int cmd) {
  TLOGI("[tollan-ppp] ctrlPipeWriteCmd() cmd=%d ", cmd);
  int32_t value = cmd;
  // Pipe writes this small are atomic, so commands from different threads cannot mix and the
  // reader gets whole 4-byte values.
  ssize_t ignored = write(gLink.ctrlPipe[1], &value, sizeof(value));
  (void)ignored;
}

int32_t ctrlPipeHandleCB(int32_t fd, int32_t flag) {
  if (flag != 0) return 0;
  int32_t cmd = 0;
  if (read(fd, &cmd, sizeof(cmd)) != static_cast<ssize_t>(sizeof(cmd))) return 0;
  if (cmd == TARVO_CTRL_CMD_HEARTBEAT) {
    doCmdHeartBeat();
  } else if (cmd == TARVO_CTRL_CMD_WORKER_EXIT) {
    TLOGI("[tollan-ppp] ctrlPipeHandleCB() recv  TARVO_CTRL_CMD_WORKER_EXIT ");
    gLink.running.store(false);
  } else {
    TARVO_ASSERT(!"ctrl cmd is wrong", "tarvoppp");
  }
  return 0;
}

int32_t ptyMasterHandleCB(int32_t fd, int32_t flag) {
  if (flag != 0) return 0;
  // Reads behind the header's room, so 100 bytes from pppd leave as one datagram of 108. Frame
  // boundaries are not looked for.
  ssize_t n = read(fd, gTxBuf + TARVO_TUNNEL_HEADER_SIZE, TARVO_PPP_BLOCK_MAX);
  if (n < 0) {
    // Saved at once, because the sleep and log calls may change errno.
    int err = errno;
    if (err == EIO) {
      device::SleepMicros(tarvoTimingMicros(kEioPauseMicros));
    } else if (err != EAGAIN && err != EWOULDBLOCK && err != EINTR) {
      TLOGE("[tollan-ppp] ptyMasterHandleCB() fail, read wrong, err=%d : %s", err, strerror(err));
    }
    return 0;
  }
  if (n == 0) {
    TLOGE("[tollan-ppp] ptyMasterHandleCB() fail, read end-of-file ");
    return 0;
  }
  FillHeader(gTxBuf, TARVO_TUNNEL_TYPE_DATA, gLink.streamId);
  if (send(gLink.udpSocket, gTxBuf, TARVO_TUNNEL_HEADER_SIZE + n, 0) < 0) {
    int err = errno;
    TLOGE("[tollan-ppp] ptyMasterHandleCB() fail, send wrong err=%d:%s", err, strerror(err));
  }
  return 0;
}

int32_t serverSocketHandleCB(int32_t fd, int32_t flag) {
  if (flag != 0) return 0;
  // MSG_TRUNC gives the datagram's whole length: a longer one is not cut.
  ssize_t n = recv(fd, gRxBuf, sizeof(gRxBuf), MSG_TRUNC | MSG_DONTWAIT);
  if (n < 0) {
    // Other errors, such as a refused port reported on the connected socket, are logged and the
    // link carries on.
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      TLOGE("[tollan-ppp] serverSocketHandleCB() fail, recv wrong err=%s", strerror(errno));
    }
    return 0;
  }
  // A datagram of 1600 bytes gives n = 1600 against the buffer's 1508 and is dropped whole.
  if (n > static_cast<ssize_t>(sizeof(gRxBuf))) {
    TLOGE("[tollan-ppp] serverSocketHandleCB() fail, datagram too long, len=%d", static_cast<int>(n));
    return 0;
  }
  if (n < TARVO_TUNNEL_HEADER_SIZE) return 0;
  uint32_t be;
  memcpy(&be, gRxBuf + 4, 4);
  int32_t pkg = static_cast<int32_t>(ntohl(be));
  if (pkg != gLink.streamId) {
    TLOGE("[tollan-ppp] serverSocketHandleCB() fail, streamID wrong  cur=%d, pkg=%d", gLink.streamId, pkg);
    return 0;
  }
  // A bare header has no payload to pass to pppd.
  if (n == TARVO_TUNNEL_HEADER_SIZE) return 0;
  // The master never blocks: while pppd does not read, datagrams are dropped.
  const ssize_t len = n - TARVO_TUNNEL_HEADER_SIZE;
  ssize_t w = write(gLink.ptyMaster, gRxBuf + TARVO_TUNNEL_HEADER_SIZE, static_cast<size_t>(len));
  if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    TLOGE("[tollan-ppp] serverSocketHandleCB() fail, pppd takes no more, dropped len=%d", static_cast<int>(len));
  } else if (w < 0) {
    TLOGE("[tollan-ppp] serverSocketHandleCB() fail, write wrong err=%s", strerror(errno));
  } else if (w < len) {
    TLOGE("[tollan-ppp] serverSocketHandleCB() fail, pppd takes no more, cut to %d of %d", static_cast<int>(w),
          static_cast<int>(len));
  }
  return 0;
}

void checkPPPTimerCB(union sigval value) {
  std::lock_guard<std::recursive_mutex> lock(gLinkMutex);
  if (!OwnTimer(value, gLink.checkTimer)) return;
  uint32_t addr = 0;
  if (tarvoNetGetIfAddr(kPppIf, &addr)) {
    TLOGI("[tollan-ppp] checkPPPTimerCB is ok, ppp is connect ");
    Report(TARVO_PPP_STATUS_CONNECT);
    // Deleting the timer also marks the link as connected: tarvoPPPWaitExit then treats pppd's end
    // as a disconnect.
    tarvoUtilDeleteTimer(&gLink.checkTimer);
    return;
  }
  if (++gLink.checkCount <= kMaxFailedChecks) return;
  TLOGI("[tollan-ppp] checkPPPTimerCB is fail, ppp is connect timeout ");
  // Set before the stop, so that tarvoPPPWaitExit stays silent when it collects the stopped pppd.
  gLink.timeout = true;
  tarvoUtilDeleteTimer(&gLink.checkTimer);
  StopLocked();
  Report(TARVO_PPP_STATUS_CONNECTFAIL);
}

void heartBeatTimerCB(union sigval value) {
  std::lock_guard<std::recursive_mutex> lock(gLinkMutex);
  if (!OwnTimer(value, gLink.heartbeatTimer)) return;
  // The lock and OwnTimer ensure the link is still started, so the pipe is open for this write.
  ctrlPipeWriteCmd(TARVO_CTRL_CMD_HEARTBEAT);
}
