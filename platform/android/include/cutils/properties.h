// System properties (our own declarations). Natively the values live in
// the folder named by QN_PROPERTY_DIR (one file per key) so that a daemon,
// its children and the test agree; without it, in this process only.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// A value holds at most PROPERTY_VALUE_MAX - 1 characters.
#define PROPERTY_KEY_MAX 32
#define PROPERTY_VALUE_MAX 92

// Copies the value (or the default when unset or empty; "" without one)
// into value, which holds PROPERTY_VALUE_MAX bytes; returns its length.
int property_get(const char* key, char* value, const char* default_value);

// 0 when stored; -1 for a missing or unusable key or a value too long.
int property_set(const char* key, const char* value);

#ifdef __cplusplus
}
#endif
