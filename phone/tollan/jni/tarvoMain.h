// The daemon's start-up, loop and shutdown, and its signal pipe.
#pragma once

#include <stdint.h>

int tarvoMain(void);
void signalsInterrupt(int sig);
int32_t signalsHandleCB(int32_t fd, int32_t flag);
