// Utility module: close-on-exec, Wi-Fi routes, DNS store, HTTP proxy,
// cycle timers, the pseudo-terminal and the pppd process.
#pragma once

#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <time.h>

int tarvoUtilInit(void);
void tarvoUtilQuit(void);

void tarvoUtilSetCloseOnExec(int fd);
// Clears a secret; the compiler may not drop it as a dead store.
void tarvoUtilWipe(void* buf, size_t size);
// Strict dotted IPv4 text to an address in network order; 0 when it is not one.
int tarvoUtilParseIPv4(const char* text, uint32_t* addr);

void tarvoUtilDelInvalidDefaultRouteForWifi(void);
// 1 when the host route was added.
int tarvoUtilAddHostRouteForWifi(const char* ipAddr);
void tarvoUtilDelHostRouteForWifi(const char* ipAddr);

void tarvoUtilSaveDns(void);
void tarvoUtilRestoreDns(void);

// 1 when "net.gprs.http-proxy" was set for "net" or "wap", 0 otherwise.
int tarvoUtilSetHttpProxy(const char* apnType);

// Timer handles hold a POSIX timer id, or TARVO_NO_TIMER. Each expiry runs
// the callback, with the given value, on a new thread.
typedef timer_t TarvoTimer;
#define TARVO_NO_TIMER ((timer_t)(intptr_t)-1)
typedef void (*TarvoTimerCallback)(union sigval value);

int tarvoUtilStartCycleTimer(int value, int periodMs, TarvoTimer* timer, TarvoTimerCallback callback);
void tarvoUtilDeleteTimer(TarvoTimer* timer);

// Pseudo-terminal and pppd.
#define TARVO_PTY_PATH_LEN 64
#define TARVO_PPPD_MAX_ARGS 50

// The master is non-blocking; the slave is the owner's only.
int tarvoUtilGetPTY(int* master, char* slavePath);
int tarvoUtilStartPPPd(const char* slavePath, const char* user, const char* password, const char* unit);
void tarvoUtilStopPPPd(void);
// Reaps every ended child. The exit code when the last pppd started has
// ended, else -1 (a stray child, or pppd still running).
int tarvoUtilWaitPPPdExit(void);
int tarvoUtilIsPPPdRunning(void);
int tarvoUtilAppendArgs(const char** dst, int beginIndex, const char* const* list);
// Logs the "pppd arg" lines of the first count arguments, leaving out the
// value after the option "password", wherever it stands, and every
// argument that equals the password.
void tarvoUtilLogPPPdArgs(const char* const* args, int count, const char* password);

// The "envargs" text of an argument vector (each byte, terminators included,
// as two letters 'A'+high nibble, 'A'+low nibble); into out of outSize bytes.
// Gives the text length, or -1 when it does not fit.
int tarvoUtilEncodeEnvArgs(char* const* args, char* out, int outSize);
