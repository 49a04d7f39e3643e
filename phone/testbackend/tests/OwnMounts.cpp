#include "OwnMounts.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace ownmounts {

namespace {

bool Why(const std::string& what) {
  fprintf(stderr, "own mounts: %s: %s\n", what.c_str(), strerror(errno));
  return false;
}

bool WriteText(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

// Writes into `dir` until its file system has no room left.
bool Fill(const std::string& dir) {
  const std::string path = dir + "/.fill";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return Why("cannot fill " + dir);
  static const char kBlock[65536] = {};
  ssize_t n;
  while ((n = write(fd, kBlock, sizeof kBlock)) > 0) {
  }
  const int err = errno;
  close(fd);
  errno = err;
  return n < 0 && err == ENOSPC ? true : Why("filling " + dir + " did not end in ENOSPC");
}

bool MountTmpfs(const std::string& dir, const char* size) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::string options = std::string("size=") + size + ",mode=0755";
  if (mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    return Why("tmpfs at " + dir);
  }
  return true;
}

bool MakeExt2(const std::string& image) {
  const char* tool = nullptr;
  for (const char* candidate : {"/sbin/mke2fs", "/usr/sbin/mke2fs"}) {
    if (access(candidate, X_OK) == 0) tool = candidate;
  }
  if (!tool) {
    errno = ENOENT;
    return Why("no mke2fs");
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(tool, tool, "-q", "-F", "-t", "ext2", "-N", "64", "-m", "0", image.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    errno = EIO;
    return Why("mke2fs failed");
  }
  return true;
}

// Attaches the image to a free loop device: the device's descriptor (its
// path in `path`), or -1. The kernel detaches it again once its last user
// is gone: the mount, or this descriptor when nothing was mounted.
int AttachLoop(int image, std::string& path) {
  const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (control < 0) {
    Why("no loop control");
    return -1;
  }
  int attachedLoop = -1;
  for (int attempt = 0; attempt < 8 && attachedLoop < 0; ++attempt) {
    const int number = ioctl(control, LOOP_CTL_GET_FREE);
    if (number < 0) break;
    path = "/dev/loop" + std::to_string(number);
    const int loop = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (loop < 0) break;
    loop_config config{};
    config.fd = static_cast<__u32>(image);
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    if (ioctl(loop, LOOP_CONFIGURE, &config) == 0) {
      attachedLoop = loop;
      break;
    }
    const int err = errno;
    close(loop);
    if (err != EBUSY) break;  // EBUSY: another took it in between
  }
  if (attachedLoop < 0) Why("no loop device");
  close(control);
  return attachedLoop;
}

}  // namespace

bool Enter() {
  if (unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return Why("no mount namespace");
    if (!WriteText("/proc/self/setgroups", "deny") ||
        !WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return Why("no identity in the user namespace");
    }
  }
  // Mounts made from here on stay in this namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return Why("mounts not private");
  return true;
}

bool MountFull(const std::string& dir) { return MountTmpfs(dir, "16k") && Fill(dir); }

bool MountWithFailingWriteBack(const std::string& dir, const std::string& scratch,
                               const std::vector<std::string>& folders) {
  if (!MountTmpfs(scratch, "1m")) return false;
  const std::string image = scratch + "/ext2.img";
  const int fd = open(image.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 || ftruncate(fd, 4 << 20) != 0) return Why("image");
  if (!MakeExt2(image)) {
    close(fd);
    return false;
  }
  std::string device;
  const int loop = AttachLoop(fd, device);
  close(fd);
  if (loop < 0) return false;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const bool mounted = mount(device.c_str(), dir.c_str(), "ext2", 0, nullptr) == 0;
  const int err = errno;
  close(loop);  // the mount holds the device from here on
  errno = err;
  if (!mounted) return Why("ext2 at " + dir);
  for (const auto& folder : folders) {
    if (mkdir((dir + "/" + folder).c_str(), 0755) != 0) return Why("folder " + folder);
  }
  const int top = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = top >= 0 && syncfs(top) == 0;
  if (top >= 0) close(top);
  if (!synced) return Why("ext2 not written back");
  return Fill(scratch);
}

}  // namespace ownmounts
