// The backend is built with hidden symbols; a Test function is exported
// under its plain C name so that callers can bind it at run time.
#pragma once

#define FT_EXPORT extern "C" __attribute__((visibility("default")))

// An exported data object, defined or declared inside an extern "C" block.
#define FT_EXPORT_DATA __attribute__((visibility("default")))
