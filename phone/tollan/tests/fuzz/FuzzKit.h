// What the daemon's fuzz targets share: a device root of their own, the
// log kept in memory, and the command side over the real listeners and
// handle table, driven without blocking.
#pragma once

#include <string>

#include "tarvoHandle.h"

namespace tollanfuzz {

// Once per process: a temporary device root with the stand-in SIM library
// at its fixed path, loaded (the given one, or none), and the log recorded
// so that it costs nothing. Returns the root.
const std::string& Setup(const char* pellorLib);
// Drops the lines logged so far.
void ForgetLog();

// The command and status listeners in a table of their own, as the
// daemon's main loop holds them.
HandleTable& CommandSide();
// Runs loop passes while a registered descriptor is ready; after each
// pass, what the client (if any) was sent is appended to its output.
void Serve(int client = -1, std::string* output = nullptr);

// A client of the command socket, non-blocking; -1 when it cannot connect.
int ConnectCommandClient();
// Reads everything the client has been sent so far.
std::string Drain(int fd);

}  // namespace tollanfuzz
