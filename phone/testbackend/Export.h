// The backend is built with hidden symbols; a Test function is exported
// under its plain C name so that callers can bind it at run time.
#pragma once

#define FT_EXPORT extern "C" __attribute__((visibility("default")))
