// Storage that cannot take a write, made in a mount namespace of the
// process's own, so that nothing of it reaches this machine's mounts: it
// goes when the process ends. Meant for a child process (bounded::Run):
// a process of one thread can always enter a namespace.
#pragma once

#include <string>
#include <vector>

namespace ownmounts {

// Moves the process into a mount namespace of its own (as root, or in a
// user namespace of its own as anyone else). False, with the reason on
// standard error, when it cannot.
bool Enter();

// A tmpfs of a few pages at `dir` (made when missing), filled up: every
// write that needs room fails with ENOSPC.
bool MountFull(const std::string& dir);

// An ext2 file system at `dir` on a loop device whose image lies on a full
// tmpfs at `scratch`: ext2 still has room, so a write lands in the page
// cache, but writing it back to the image fails (fsync gives the error).
// `folders` are made on it, and written back, first. Root only; false with
// the reason when it cannot be made (no loop device, no mke2fs, ...).
bool MountWithFailingWriteBack(const std::string& dir, const std::string& scratch,
                               const std::vector<std::string>& folders);

}  // namespace ownmounts
