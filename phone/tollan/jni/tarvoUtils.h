// Utility module: close-on-exec, Wi-Fi routes, DNS store, HTTP proxy,
// cycle timers, the pseudo-terminal and the pppd process.
#pragma once

#include <signal.h>
#include <stdint.h>
#include <time.h>

int tarvoUtilInit(void);
void tarvoUtilQuit(void);

void tarvoUtilSetCloseOnExec(int fd);

void tarvoUtilDelInvalidDefaultRouteForWifi(void);
void tarvoUtilAddHostRouteForWifi(const char* ipAddr);
void tarvoUtilDelHostRouteForWifi(const char* ipAddr);

void tarvoUtilSaveDns(void);
void tarvoUtilRestoreDns(void);

// 1 when "net.gprs.http-proxy" was set for "net" or "wap", 0 otherwise.
int tarvoUtilSetHttpProxy(const char* apnType);

// Timer handles hold a POSIX timer id, or TARVO_NO_TIMER.
typedef timer_t TarvoTimer;
#define TARVO_NO_TIMER ((timer_t)(intptr_t)-1)
typedef void (*TarvoTimerCallback)(union sigval value);

int tarvoUtilStartCycleTimer(int value, int periodMs, TarvoTimer* timer, TarvoTimerCallback callback);
void tarvoUtilDeleteTimer(TarvoTimer* timer);

// Pseudo-terminal and pppd.
#define TARVO_PTY_PATH_LEN 64
#define TARVO_PPPD_MAX_ARGS 50

int tarvoUtilGetPTY(int* master, char* slavePath);
int tarvoUtilStartPPPd(const char* slavePath, const char* user, const char* password, const char* unit);
void tarvoUtilStopPPPd(void);
int tarvoUtilWaitPPPdExit(void);
int tarvoUtilIsPPPdRunning(void);
void tarvoUtilSetEnvArgs(char* const* args);
int tarvoUtilAppendArgs(const char** dst, int beginIndex, const char* const* list);

// The "envargs" text of an argument vector (each byte, terminators included,
// as two letters 'A'+high nibble, 'A'+low nibble); into out of outSize bytes.
// Gives the text length, or -1 when it does not fit.
int tarvoUtilEncodeEnvArgs(char* const* args, char* out, int outSize);
