// Log lines of the daemon: tag "tarvo", progress at information priority,
// failures at error priority; each text starts with its module's prefix.
#pragma once

#include <android/log.h>

#define TARVO_LOG_TAG "tarvo"
#define TLOGI(...) __android_log_print(ANDROID_LOG_INFO, TARVO_LOG_TAG, __VA_ARGS__)
#define TLOGE(...) __android_log_print(ANDROID_LOG_ERROR, TARVO_LOG_TAG, __VA_ARGS__)
