/*
 * Runs a test body in a forked child whose mounts are its own, with a small memory file system on
 * a chosen folder, and offers ways to make file operations there fail on purpose. The child
 * reports a failed mount setup as text through a pipe, and its exit code carries the body's
 * result. The other functions fill the file system to an exact number of free bytes, pin a file,
 * or make a path read-only or immutable. They act on the calling process's mounts, so they belong
 * inside the body. Each explains a failure in why, with errno text where a system call failed.
 */
#include "testkit/mounts.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace nxtest {

namespace {

bool WriteProcFile(const char* name, const std::string& text) {
  const int fd = open(name, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The kernel takes an id map only as one whole write, so a partial write counts as failure.
  const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
  // close may change errno, which the caller still tests and prints.
  const int error = errno;
  close(fd);
  errno = error;
  return ok;
}

// Reads errno, so it must run before another call can change it.
std::string Said(const std::string& what) { return what + ": " + strerror(errno); }

// The child's own mount namespace, with the memory file system on folder; "" when made, else
// why not.
std::string MakeOwnMounts(const std::string& folder, const size_t bytes) {
  // Taken before unshare, because inside a new user namespace these ids read as unmapped until the
  // maps are written.
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  // Root makes a mount namespace alone; anyone else first becomes root of a user namespace of
  // its own, which may make one (the files it touches outside stay its own).
  if (unshare(CLONE_NEWNS) != 0) {
    const std::string alone = Said("unshare(CLONE_NEWNS)");
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      return alone + "; " + Said("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
    // An unprivileged process may write gid_map only after setgroups is denied; a kernel without
    // this file gives ENOENT and needs no denial.
    if (!WriteProcFile("/proc/self/setgroups", "deny") && errno != ENOENT)
      return Said("/proc/self/setgroups");
    // For uid 1000 this writes "0 1000 1": root inside is user 1000 outside, for one id.
    if (!WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1"))
      return Said("/proc/self/uid_map");
    if (!WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return Said("/proc/self/gid_map");
  }
  // Nothing mounted here reaches the machine's namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return Said("making the mounts private");
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (mount("nxtest", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
    return Said("mounting a memory file system on " + folder);
  return "";
}

}  // namespace

// Gives body's exit code, -1 on a timeout or abnormal end, or kNoOwnMounts with the reason in why.
// Body must not return kNoOwnMounts itself, since that would read as a failed setup.
int ExitCodeWithOwnMounts(const std::string& folder, const size_t bytes,
                          const std::function<int()>& body, std::string& why, const int seconds) {
  why.clear();
  int ends[2];
  if (pipe(ends) != 0) {
    why = Said("pipe");
    return kNoOwnMounts;
  }
  // Output still buffered here would be copied by fork and printed twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    why = Said("fork");
    close(ends[0]);
    close(ends[1]);
    return kNoOwnMounts;
  }
  if (child == 0) {
    close(ends[0]);
    const std::string failure = MakeOwnMounts(folder, bytes);
    if (!failure.empty()) {
      (void)!write(ends[1], failure.data(), failure.size());
      _exit(kNoOwnMounts);
    }
    const int code = body();
    // _exit skips the parent's inherited exit handlers, but also the stdio flush, so that is done
    // by hand.
    std::fflush(nullptr);
    _exit(code);
  }
  // While the parent held a write end, read would never report the pipe's end.
  close(ends[1]);
  // What the child says of its mounts, up to the pipe's end, which comes when the child ends.
  std::string said;
  bool ended = false;
  for (;;) {
    pollfd ready = {ends[0], POLLIN, 0};
    // The limit applies to each wait, so a message from the child starts it again.
    if (poll(&ready, 1, seconds * 1000) <= 0) break;
    char buffer[512];
    const ssize_t got = read(ends[0], buffer, sizeof(buffer));
    if (got <= 0) {
      ended = got == 0;
      break;
    }
    said.append(buffer, size_t(got));
  }
  close(ends[0]);
  // Without the kill, waitpid could block for as long as the body hangs.
  if (!ended) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  const int code = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code == kNoOwnMounts) why = said.empty() ? "the child could not make its mounts" : said;
  return code;
}

bool FillUpTo(const std::string& folder, const std::string& filler, const size_t left,
              std::string& why) {
  struct statvfs space;
  if (statvfs(folder.c_str(), &space) != 0) {
    why = Said("statvfs " + folder);
    return false;
  }
  const size_t block = space.f_bsize, free = size_t(space.f_bavail) * block;
  // Space is handed out in whole blocks: with blocks of 4096, left may be 8192 but not 5000.
  if (left % block != 0 || left > free) {
    why = "cannot leave " + std::to_string(left) + " bytes of " + std::to_string(free) +
          " free in blocks of " + std::to_string(block);
    return false;
  }
  FILE* const file = std::fopen((folder + "/" + filler).c_str(), "wb");
  if (!file) {
    why = Said("creating " + filler);
    return false;
  }
  const std::vector<char> zeros(block, 0);
  bool ok = true;
  for (size_t written = 0; ok && written < free - left; written += block)
    ok = std::fwrite(zeros.data(), 1, block, file) == block;
  // fclose comes first so that the file is closed even after a failed write; its flush can also be
  // what runs out of space.
  ok = std::fclose(file) == 0 && ok;
  if (!ok) {
    why = Said("filling " + folder);
    return false;
  }
  // Measured again, since the file's own bookkeeping could take blocks too.
  if (statvfs(folder.c_str(), &space) != 0 || size_t(space.f_bavail) * block != left) {
    why = "the fill left " + std::to_string(size_t(space.f_bavail) * block) + " bytes, not " +
          std::to_string(left);
    return false;
  }
  return true;
}

bool PinInPlace(const std::string& file, std::string& why) {
  // A file that is a mount point cannot be renamed, replaced or deleted in this namespace, though
  // its contents stay writable.
  if (mount(file.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) == 0) return true;
  why = Said("binding " + file + " over itself");
  return false;
}

bool BindReadOnly(const std::string& path, std::string& why) {
  // The bind gives path a mount of its own, so the remount below leaves the rest of the file
  // system writable.
  if (mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    why = Said("binding " + path + " over itself");
    return false;
  }
  // A remount sets every flag anew: the ones the mount had stay, or a user namespace refuses it.
  struct statvfs space;
  if (statvfs(path.c_str(), &space) != 0) {
    why = Said("statvfs " + path);
    return false;
  }
  unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY;
  if (space.f_flag & ST_NOSUID) flags |= MS_NOSUID;
  if (space.f_flag & ST_NODEV) flags |= MS_NODEV;
  if (space.f_flag & ST_NOEXEC) flags |= MS_NOEXEC;
  if (mount(nullptr, path.c_str(), nullptr, flags, nullptr) == 0) return true;
  why = Said("making " + path + " read-only");
  return false;
}

bool MakeImmutable(const std::string& file, std::string& why) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = Said("opening " + file);
    return false;
  }
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    // Added to the flags just read, because the set call replaces them all.
    flags |= FS_IMMUTABLE_FL;
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  // Composed before close, which could change errno.
  if (!ok) why = Said("marking " + file + " immutable");
  close(fd);
  return ok;
}

}  // namespace nxtest
