// The reboot call of the phone-side pieces. In the phone build it goes to
// reboot(); here the default refuses (errno EPERM, a line on standard
// error, -1) and tests install a handler.
#pragma once

#ifndef QN_PHONE_BUILD
#include <functional>
#endif

namespace device {

int Reboot(int command);

#ifndef QN_PHONE_BUILD
using RebootHandler = std::function<int(int command)>;
void SetRebootHandler(RebootHandler handler);
#endif

}  // namespace device
