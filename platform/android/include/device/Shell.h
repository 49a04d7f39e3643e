// The system shell of the phone-side pieces. In the phone build a command
// goes to system(). Here it never runs: the default refuses it (a line on
// standard error, result -1) or, when QN_DEVICE_SHELL_LOG names a file,
// appends it there as one line and gives 0; tests install a handler.
#pragma once

#ifndef QN_PHONE_BUILD
#include <functional>
#include <string>
#endif

namespace device {

// The status system() would give.
int Shell(const char* command);

#ifndef QN_PHONE_BUILD
using ShellHandler = std::function<int(const std::string& command)>;
// An empty handler restores the default.
void SetShellHandler(ShellHandler handler);
#endif

}  // namespace device
