// Opens of the fixed nodes that never wait: a FIFO without a peer, or a
// device that holds its open, standing where a node should be would
// otherwise hold the step for good.
#pragma once

#include <stdio.h>
#include <sys/types.h>

// open() with O_NONBLOCK, which stays: sysfs, proc and plain files ignore
// it, and the reads and writes of a FIFO in their place end at once as
// well. `mode` as for open() when `flags` create the file.
int OpenNoWait(const char* fixedPath, int flags, mode_t mode = 0);

// The same as a stream of `mode` (which must match `flags`); nullptr when
// either fails, errno as that call left it.
FILE* FopenNoWait(const char* fixedPath, int flags, const char* mode);

// For a device whose reads are meant to wait (input events): only the open
// is non-blocking, the descriptor then reads as after a plain open.
int OpenDeviceNoWait(const char* fixedPath, int flags);
