#include "util/atomicfile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Longest part of the target's name carried into the temporary's, so that the temporary's name
// stays within the file system's limit whatever the target is called.
constexpr size_t kNameKept = 32;
constexpr int kAttempts = 100;

// Six letters and digits that differ between calls and between processes; O_EXCL settles the
// rare collision.
std::string UniqueSuffix() {
  static std::atomic<uint64_t> counter{0};
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t x = (uint64_t(getpid()) << 40) ^ (uint64_t(now.tv_sec) << 20) ^ uint64_t(now.tv_nsec) ^
               (++counter * 0x9E3779B97F4A7C15ull);
  // splitmix64: spreads the few changing bits over the whole word.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix(6, ' ');
  for (char& c : suffix) {
    c = kLetters[x % 62];
    x /= 62;
  }
  return suffix;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The rename is on the disk only once the directory is; the data already is, so a failure here
// loses nothing that a caller could still save.
void SyncDirectory(const std::string& dir) {
  const int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

}  // namespace

bool nxAtomicFile::Fail(int errorNumber) {
  if (!failed) {
    failed = true;
    error = errorNumber ? errorNumber : EIO;
  }
  errno = error;
  return false;
}

bool nxAtomicFile::Open(const char* targetName) {
  Abandon();
  failed = false;
  error = 0;
  target = targetName ? targetName : "";
  destination = target;
  if (target.empty()) return Fail(EINVAL);

  struct stat st;
  if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* const resolved = realpath(target.c_str(), nullptr)) {
      destination = resolved;
      std::free(resolved);
    }
  }

  const std::string dir = DirectoryOf(destination);
  const std::string prefix = dir + "." + destination.substr(dir.size(), kNameKept) + ".";
  int fd = -1;
  for (int attempt = 0; attempt < kAttempts && fd < 0; attempt++) {
    temp = prefix + UniqueSuffix();
    // 0666 and the kernel's umask (or the directory's default ACL): the mode a new file gets.
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    temp.clear();
    return Fail(errno);
  }
  file = fdopen(fd, "wb");
  if (!file) {
    const int e = errno;
    close(fd);
    unlink(temp.c_str());
    temp.clear();
    return Fail(e);
  }
  return true;
}

bool nxAtomicFile::Write(const void* data, size_t length) {
  if (!file) return Fail(EBADF);
  if (failed) return Fail(error);
  if (length && std::fwrite(data, 1, length, file) != length) return Fail(errno);
  return true;
}

long nxAtomicFile::Tell() const { return file ? std::ftell(file) : -1; }

bool nxAtomicFile::Commit() {
  if (!file) return Fail(EBADF);

  if (std::fflush(file) != 0) Fail(errno);
  if (std::ferror(file)) Fail(EIO);
  struct stat st;
  if (!failed && stat(destination.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      fchmod(fileno(file), st.st_mode & 07777) != 0)
    Fail(errno);
  if (!failed && fsync(fileno(file)) != 0) Fail(errno);
  const bool closed = std::fclose(file) == 0;
  file = nullptr;
  if (!closed) Fail(errno);
  if (!failed && rename(temp.c_str(), destination.c_str()) != 0) Fail(errno);
  if (failed) {
    Abandon();
    errno = error;
    return false;
  }
  temp.clear();
  SyncDirectory(DirectoryOf(destination));
  return true;
}

void nxAtomicFile::Abandon() {
  const int saved = errno;
  if (file) std::fclose(file);
  file = nullptr;
  if (!temp.empty()) unlink(temp.c_str());
  temp.clear();
  errno = saved;
}

bool nxAtomicFile::Replace(const char* target, const void* data, size_t length) {
  nxAtomicFile out;
  return out.Open(target) && out.Write(data, length) && out.Commit();
}
