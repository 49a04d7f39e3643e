// Device requests of the phone-side pieces. In the phone build they go to
// ioctl(). Here the default refuses (errno ENOTTY, a line on standard
// error, -1), since this machine's own devices must never be changed;
// tests install a handler, or PassThroughIoctl where the real call is safe.
#pragma once

#ifndef QN_PHONE_BUILD
#include <functional>
#endif

namespace device {

int Ioctl(int fd, unsigned long request, void* arg);

#ifndef QN_PHONE_BUILD
using IoctlHandler = std::function<int(int fd, unsigned long request, void* arg)>;
void SetIoctlHandler(IoctlHandler handler);
int PassThroughIoctl(int fd, unsigned long request, void* arg);
#endif

}  // namespace device
