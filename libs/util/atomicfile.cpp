#include "util/atomicfile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace {

// Longest part of the target's name carried into the temporary's, so that the temporary's name
// stays within the file system's limit whatever the target is called.
constexpr size_t kNameKept = 32;
constexpr int kAttempts = 100;

// Six letters and digits that differ between calls and between processes; O_EXCL settles the
// rare collision.
std::string UniqueSuffix() {
  static std::atomic<uint64_t> counter{0};
  const uint64_t now = platform::WallClockNanoseconds();
  uint64_t x = (uint64_t(platform::ProcessId()) << 40) ^ ((now / 1000000000u) << 20) ^
               (now % 1000000000u) ^ (++counter * 0x9E3779B97F4A7C15ull);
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

// What a path that is no regular file is, in words; null for a regular file or nothing.
const char* KindInWords(const platform::nxFileStatus& status) {
  switch (status.kind) {
  case platform::nxFileKind::kMissing:
  case platform::nxFileKind::kFile: return nullptr;
  case platform::nxFileKind::kFolder: return "a folder";
  case platform::nxFileKind::kLink: return "a symbolic link";
  case platform::nxFileKind::kOther: break;
  }
  switch (status.special) {
  case platform::nxSpecialKind::kPipe: return "a named pipe";
  case platform::nxSpecialKind::kSocket: return "a socket";
  case platform::nxSpecialKind::kCharacterDevice: return "a character device";
  case platform::nxSpecialKind::kBlockDevice: return "a block device";
  default: return "a special file";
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

bool nxAtomicFile::RefuseSpecialTarget() {
  // Renaming over a device, a pipe or a socket would put a plain file in its place (and the
  // pipe's reader would get nothing); over a folder it fails or, for an empty one, replaces it.
  const platform::nxFileStatus status = platform::StatusOf(destination.c_str());
  const char* const kind = KindInWords(status);
  if (!kind) return true;
  refusal = std::string("it is ") + kind + ", not a regular file";
  if (destination != target)
    refusal = "it links to '" + destination + "', " + kind + ", not a regular file";
  return Fail(status.kind == platform::nxFileKind::kFolder ? EISDIR : ENOTSUP);
}

std::string nxAtomicFile::Reason() const {
  if (!failed) return std::string();
  return refusal.empty() ? std::string(strerror(error)) : refusal;
}

bool nxAtomicFile::Open(const char* targetName) {
  Abandon();
  failed = false;
  error = 0;
  refusal.clear();
  target = targetName ? targetName : "";
  destination = target;
  if (target.empty()) return Fail(EINVAL);

  if (platform::StatusOf(target.c_str(), false).kind == platform::nxFileKind::kLink) {
    const std::string resolved = platform::RealPath(target.c_str());
    if (!resolved.empty()) destination = resolved;
  }
  if (!RefuseSpecialTarget()) return false;

  const std::string dir = DirectoryOf(destination);
  const std::string prefix = dir + "." + destination.substr(dir.size(), kNameKept) + ".";
  for (int attempt = 0; attempt < kAttempts && !file; attempt++) {
    temp = prefix + UniqueSuffix();
    file = platform::CreateNewFile(temp.c_str());
    if (!file && errno != EEXIST) break;
  }
  if (!file) {
    temp.clear();
    return Fail(errno);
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
  if (!failed && !platform::CopyPermissions(destination.c_str(), file)) Fail(errno);
  if (!failed && !platform::SyncFile(file)) Fail(errno);
  const bool closed = std::fclose(file) == 0;
  file = nullptr;
  if (!closed) Fail(errno);
  // What has taken the target's name since Open is looked at again.
  if (!failed) RefuseSpecialTarget();
  if (!failed && rename(temp.c_str(), destination.c_str()) != 0) Fail(errno);
  if (failed) {
    Abandon();
    errno = error;
    return false;
  }
  temp.clear();
  // The rename is on the disk only once the folder is; the data already is, so a failure there
  // loses nothing that a caller could still save.
  platform::SyncFolder(DirectoryOf(destination).c_str());
  return true;
}

void nxAtomicFile::Abandon() {
  const int saved = errno;
  if (file) std::fclose(file);
  file = nullptr;
  if (!temp.empty()) platform::RemoveFile(temp.c_str());
  temp.clear();
  errno = saved;
}

bool nxAtomicFile::Replace(const char* target, const void* data, size_t length,
                           std::string* reason) {
  nxAtomicFile out;
  if (out.Open(target) && out.Write(data, length) && out.Commit()) return true;
  if (reason) *reason = out.Reason();
  return false;
}
