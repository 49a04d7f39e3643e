// Fixed device paths (sysfs, /dev, /proc, /system, /data, ...) of the
// phone-side pieces. In the phone build a path is used as it stands; here
// an absolute path is placed under the test root when one is set, in
// process (SetRoot) or for child processes by QN_DEVICE_ROOT. Relative
// paths always stay relative.
#pragma once

#include <dirent.h>
#include <stdio.h>
#include <sys/types.h>

#include <string>

namespace device {

std::string Path(const char* fixedPath);

// open/fopen/opendir/remove of the mapped path; errno as the call left it.
int Open(const char* fixedPath, int flags, mode_t mode = 0);
FILE* Fopen(const char* fixedPath, const char* mode);
DIR* Opendir(const char* fixedPath);
int Remove(const char* fixedPath);

#ifndef QN_PHONE_BUILD
// Sets the root for this process ("" for none); nullptr goes back to
// QN_DEVICE_ROOT.
void SetRoot(const char* root);
#endif

}  // namespace device
