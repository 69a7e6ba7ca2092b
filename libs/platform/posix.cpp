// The platform layer on POSIX systems (Linux first: the memory hints use its madvise advice).
#include "platform/platform.h"
#include "platform/inputfile.h"

#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// Older C library headers lack the advice; the kernel is asked anyway and says whether it knows
// it (Linux 5.14 and later do).
#if defined(__linux__) && !defined(MADV_POPULATE_WRITE)
#define MADV_POPULATE_WRITE 23
#endif

namespace platform {

namespace {

nxFileStatus FromStat(const struct stat& info) {
  nxFileStatus status;
  if (S_ISREG(info.st_mode)) status.kind = nxFileKind::kFile;
  else if (S_ISDIR(info.st_mode)) status.kind = nxFileKind::kFolder;
  else if (S_ISLNK(info.st_mode)) status.kind = nxFileKind::kLink;
  else status.kind = nxFileKind::kOther;
  if (status.kind == nxFileKind::kOther) {
    if (S_ISFIFO(info.st_mode)) status.special = nxSpecialKind::kPipe;
    else if (S_ISSOCK(info.st_mode)) status.special = nxSpecialKind::kSocket;
    else if (S_ISCHR(info.st_mode)) status.special = nxSpecialKind::kCharacterDevice;
    else if (S_ISBLK(info.st_mode)) status.special = nxSpecialKind::kBlockDevice;
    else status.special = nxSpecialKind::kUnknown;
  }
  status.size = int64_t(info.st_size);
  status.modified = int64_t(info.st_mtime);
  return status;
}

}  // namespace

nxFileStatus StatusOf(const char* path, const bool followLinks) {
  struct stat info;
  if (!path) {
    errno = EINVAL;
    return nxFileStatus();
  }
  if ((followLinks ? stat(path, &info) : lstat(path, &info)) != 0) return nxFileStatus();
  return FromStat(info);
}

nxFileStatus StatusOf(FILE* file) {
  struct stat info;
  if (!file) {
    errno = EBADF;
    return nxFileStatus();
  }
  if (fstat(fileno(file), &info) != 0) return nxFileStatus();
  return FromStat(info);
}

namespace {

// Why what a look at a path or an open file found is no input; "" when it is.
std::string ProblemOf(const struct stat& info, const int64_t maxBytes) {
  const char* kind = nullptr;
  if (S_ISDIR(info.st_mode)) return "is a folder, not a file";
  if (S_ISFIFO(info.st_mode)) kind = "a pipe";
  else if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) kind = "a device";
  else if (S_ISSOCK(info.st_mode)) kind = "a socket";
  else if (!S_ISREG(info.st_mode)) kind = "something else";
  if (kind) return std::string("is ") + kind + ", not a regular file";
  if (maxBytes >= 0 && int64_t(info.st_size) > maxBytes)
    return "is " + std::to_string(int64_t(info.st_size)) + " bytes long, more than the " +
           std::to_string(maxBytes) + " this reader can hold";
  return "";
}

}  // namespace

std::string InputFileProblem(const char* path, const int64_t maxBytes) {
  struct stat info;
  if (!path || stat(path, &info) != 0) return "";
  return ProblemOf(info, maxBytes);
}

std::string OpenFileProblem(FILE* const file, const int64_t maxBytes) {
  struct stat info;
  if (!file || fstat(fileno(file), &info) != 0) return "";
  return ProblemOf(info, maxBytes);
}

FILE* OpenInputFile(const char* path, const int64_t maxBytes, std::string* problem) {
  if (problem) problem->clear();
  if (!path) {
    errno = EINVAL;
    return nullptr;
  }
  // Without O_NONBLOCK the open of a pipe would wait for a writer; a regular file reads the
  // same either way, and the flag is cleared before the stream is made.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  std::string refusal;
  if (fstat(fd, &info) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return nullptr;
  }
  refusal = ProblemOf(info, maxBytes);
  if (refusal.empty()) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* const file = fdopen(fd, "rb");
    if (file) return file;
    const int error = errno;
    close(fd);
    errno = error;
    return nullptr;
  }
  close(fd);
  errno = S_ISREG(info.st_mode) ? EFBIG : EINVAL;
  if (problem) *problem = refusal;
  return nullptr;
}

bool CanRead(const char* path) { return path && access(path, R_OK) == 0; }

bool CanWrite(const char* path) { return path && access(path, W_OK) == 0; }

bool CanWriteInto(const char* folder) { return folder && access(folder, W_OK | X_OK) == 0; }

bool ListFolder(const char* path, std::vector<std::string>* names) {
  DIR* const dir = path ? opendir(path) : nullptr;
  if (!dir) return false;
  while (const dirent* const entry = readdir(dir)) {
    const char* const name = entry->d_name;
    if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 && names)
      names->push_back(name);
  }
  closedir(dir);
  return true;
}

bool MakeFolder(const char* path) { return path && (mkdir(path, 0777) == 0 || errno == EEXIST); }

bool RemoveFile(const char* path) { return path && unlink(path) == 0; }

std::string CurrentFolder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

std::string RealPath(const char* path) {
  if (!path) return "";
  char* const resolved = realpath(path, nullptr);
  if (!resolved) return "";
  std::string result = resolved;
  std::free(resolved);
  return result;
}

FILE* CreateNewFile(const char* name) {
  if (!name) {
    errno = EINVAL;
    return nullptr;
  }
  // 0666 and the umask (or the folder's default ACL): the mode any new file gets.
  const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  FILE* const file = fdopen(fd, "wb");
  if (!file) {
    const int error = errno;
    close(fd);
    unlink(name);
    errno = error;
  }
  return file;
}

bool CopyPermissions(const char* path, FILE* file) {
  struct stat info;
  if (!path || !file || stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return true;
  return fchmod(fileno(file), info.st_mode & 07777) == 0;
}

bool SyncFile(FILE* file) { return file && fsync(fileno(file)) == 0; }

void SyncFolder(const char* path) {
  const int fd = open(path && *path ? path : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// ---- Modules ----

namespace {

// dlerror's text is gone at the next call; the last one is kept for ModuleError.
thread_local std::string moduleError;
thread_local bool moduleFailed = false;

void NoteModuleError() {
  const char* const reason = dlerror();
  moduleFailed = reason != nullptr;
  moduleError = reason ? reason : "";
}

// The ELF machine this program was built for; 0 where it is not known here (no check then).
constexpr uint16_t kOwnMachine =
#if defined(__x86_64__)
    EM_X86_64;
#elif defined(__aarch64__)
    EM_AARCH64;
#elif defined(__i386__)
    EM_386;
#elif defined(__arm__)
    EM_ARM;
#elif defined(__riscv)
    EM_RISCV;
#elif defined(__powerpc64__)
    EM_PPC64;
#else
    0;
#endif
constexpr unsigned char kOwnClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kOwnByteOrder =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

bool ReadAtOffset(const int fd, void* data, const size_t length, const uint64_t offset) {
  size_t got = 0;
  while (got < length) {
    const ssize_t n = pread(fd, static_cast<char*>(data) + got, length - got, off_t(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += size_t(n);
  }
  return true;
}

// The checks after the identification bytes, in the layout of the file's own class (which is
// this machine's).
template <class Header, class ProgramHeader>
std::string ElfLayoutProblem(const int fd, const uint64_t size) {
  Header header;
  if (size < sizeof(header) || !ReadAtOffset(fd, &header, sizeof(header), 0))
    return "is cut short: its ELF header needs " + std::to_string(sizeof(header)) +
           " bytes, the file has " + std::to_string(size);
  if (header.e_type != ET_DYN)
    return "is not a shared object: its ELF type is " + std::to_string(header.e_type) +
           (header.e_type == ET_EXEC  ? " (a program)"
            : header.e_type == ET_REL ? " (an object file)"
                                      : "");
  if (kOwnMachine != 0 && header.e_machine != kOwnMachine)
    return "is a shared object for another machine (ELF machine " +
           std::to_string(header.e_machine) + ", this one is " + std::to_string(kOwnMachine) + ")";
  if (header.e_phnum == 0 || header.e_phentsize != sizeof(ProgramHeader))
    return "is not a whole shared object: it has no table of segments";
  const uint64_t tableEnd =
      uint64_t(header.e_phoff) + uint64_t(header.e_phnum) * sizeof(ProgramHeader);
  if (header.e_phoff > size || tableEnd > size)
    return "is cut short at byte " + std::to_string(size) +
           ": its table of segments ends at byte " + std::to_string(tableEnd);
  std::vector<ProgramHeader> segments(header.e_phnum);
  if (!ReadAtOffset(fd, segments.data(), segments.size() * sizeof(ProgramHeader), header.e_phoff))
    return "cannot be read: " + std::string(strerror(errno ? errno : EIO));
  int loadable = 0;
  for (const ProgramHeader& segment : segments) {
    if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) continue;
    loadable += segment.p_type == PT_LOAD;
    const uint64_t end = uint64_t(segment.p_offset) + uint64_t(segment.p_filesz);
    if (segment.p_offset > size || end > size)
      return "is cut short at byte " + std::to_string(size) + ": its " +
             (segment.p_type == PT_LOAD ? "loadable segment" : "dynamic section") + " at byte " +
             std::to_string(segment.p_offset) + " ends at byte " + std::to_string(end);
  }
  if (loadable == 0) return "is not a whole shared object: it has no loadable segment";
  return "";
}

}  // namespace

std::string ModuleFileProblem(const char* path) {
  if (!path) return "is no file";
  // What cannot be opened is the loader's to report, in its own words.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return "";
  struct stat info;
  std::string problem;
  unsigned char ident[EI_NIDENT] = {};
  if (fstat(fd, &info) != 0) {
    problem = "cannot be read: " + std::string(strerror(errno));
  } else if (!S_ISREG(info.st_mode)) {
    problem = ProblemOf(info, -1);
  } else if (info.st_size == 0) {
    problem = "is empty, not a shared object";
  } else if (!ReadAtOffset(fd, ident, std::min<uint64_t>(sizeof(ident), uint64_t(info.st_size)),
                           0) ||
             memcmp(ident, ELFMAG, SELFMAG) != 0) {
    problem = "is not a shared object: it does not start with an ELF header";
  } else if (uint64_t(info.st_size) < sizeof(ident)) {
    problem = "is cut short at byte " + std::to_string(info.st_size) + ", inside its ELF header";
  } else if (ident[EI_CLASS] != kOwnClass) {
    problem = std::string("is a ") +
              (ident[EI_CLASS] == ELFCLASS32   ? "32-bit"
               : ident[EI_CLASS] == ELFCLASS64 ? "64-bit"
                                               : "damaged") +
              " shared object, not one for this " + (kOwnClass == ELFCLASS64 ? "64" : "32") +
              "-bit machine";
  } else if (ident[EI_DATA] != kOwnByteOrder) {
    problem = "is a shared object of the other byte order, not one for this machine";
  } else if (kOwnClass == ELFCLASS64) {
    problem = ElfLayoutProblem<Elf64_Ehdr, Elf64_Phdr>(fd, uint64_t(info.st_size));
  } else {
    problem = ElfLayoutProblem<Elf32_Ehdr, Elf32_Phdr>(fd, uint64_t(info.st_size));
  }
  close(fd);
  return problem;
}

void* LoadModule(const char* name) {
  if (!name) return nullptr;
  void* const module = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!module) NoteModuleError();
  return module;
}

void* FindSymbol(void* module, const char* name) {
  if (!module || !name) return nullptr;
  dlerror();
  void* const address = dlsym(module, name);
  if (!address) NoteModuleError();
  return address;
}

bool FreeModule(void* module) {
  if (!module) return false;
  if (dlclose(module) == 0) return true;
  NoteModuleError();
  return false;
}

const char* ModuleError() { return moduleFailed ? moduleError.c_str() : nullptr; }

std::string ModulePathOf(const void* address) {
  Dl_info info;
  if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) return "";
  const std::string resolved = RealPath(info.dli_fname);
  return resolved.empty() ? info.dli_fname : resolved;
}

// ---- Time and the process ----

uint64_t MonotonicMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
}

uint64_t WallClockNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

std::tm LocalTime(const int64_t seconds) {
  const time_t when = time_t(seconds);
  std::tm local = {};
  localtime_r(&when, &local);
  return local;
}

void Sleep(const int ms) {
  if (ms <= 0) return;
  timespec wait;
  wait.tv_sec = ms / 1000;
  wait.tv_nsec = long(ms % 1000) * 1000000L;
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {}
}

void YieldThread() { sched_yield(); }

void LowerPriority() { setpriority(PRIO_PROCESS, 0, 19); }

int ProcessId() { return int(getpid()); }

namespace {

// The first signal that arrived, 0 before any.
volatile sig_atomic_t interrupted = 0;

void Interrupt(int signal) {
  if (!interrupted) interrupted = signal;
}

}  // namespace

struct nxInterruptGuard::nxSaved {
  struct sigaction interrupt = {}, terminate = {};
};

nxInterruptGuard::nxInterruptGuard() : saved(std::make_unique<nxSaved>()) {
  interrupted = 0;
  struct sigaction action = {};
  action.sa_handler = Interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &saved->interrupt);
  sigaction(SIGTERM, &action, &saved->terminate);
}

nxInterruptGuard::~nxInterruptGuard() {
  sigaction(SIGINT, &saved->interrupt, nullptr);
  sigaction(SIGTERM, &saved->terminate, nullptr);
}

bool nxInterruptGuard::Interrupted() { return interrupted != 0; }

int nxInterruptGuard::Signal() { return int(interrupted); }

// ---- Memory ----

namespace {

constexpr size_t kLargePage = size_t(2) << 20;
// Smaller buffers would waste most of a large page.
constexpr size_t kLargeFrom = size_t(1) << 20;
// Below this, asking for the pages costs more than the faults it saves.
constexpr size_t kPrefaultFrom = size_t(1) << 20;

// Cleared when the kernel does not know the advice (EINVAL): the pages then fault in one by one
// as the buffer is filled, as they would without the hint, and the kernel is not asked again.
std::atomic<bool> prefaultKnown{true};

size_t PageSize() {
  static const long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? size_t(size) : 4096;
}

// Mappings given back, kept for the next buffer of their size: a program that loads one large
// model after another would otherwise have every page of each faulted in and cleared by the
// system again. Kept up to a bound, as the heap keeps what is freed at its top.
class nxPageCache {
 public:
  // A kept mapping of span to span + span / 2 bytes (the best fit), or null; *size is its size.
  void* Take(const size_t span, size_t* size) {
    const std::lock_guard<std::mutex> lock(mutex);
    int best = -1;
    for (int i = 0; i < count; i++) {
      if (kept[i].size >= span && kept[i].size <= span + span / 2 &&
          (best < 0 || kept[i].size < kept[best].size))
        best = i;
    }
    if (best < 0) return nullptr;
    void* const data = kept[best].data;
    *size = kept[best].size;
    bytes -= kept[best].size;
    for (int i = best; i + 1 < count; i++) kept[i] = kept[i + 1];
    count--;
    return data;
  }
  // Keeps a mapping, giving back the oldest ones that no longer fit the bound.
  void Keep(void* const data, const size_t size) {
    Mapping drop[kMappings + 1];
    int dropped = 0;
    {
      const std::lock_guard<std::mutex> lock(mutex);
      if (size > kBytes) {
        drop[dropped++] = {data, size};
      } else {
        while (count > 0 && (count == kMappings || bytes + size > kBytes)) {
          drop[dropped++] = kept[0];
          bytes -= kept[0].size;
          for (int i = 0; i + 1 < count; i++) kept[i] = kept[i + 1];
          count--;
        }
        kept[count++] = {data, size};
        bytes += size;
      }
    }
    for (int i = 0; i < dropped; i++) munmap(drop[i].data, drop[i].size);
  }

 private:
  static constexpr int kMappings = 16;
  static constexpr size_t kBytes = size_t(32) << 20;
  struct Mapping {
    void* data;
    size_t size;
  };
  std::mutex mutex;
  Mapping kept[kMappings];  // oldest first
  int count = 0;
  size_t bytes = 0;
};

nxPageCache& PageCache() {
  // Never destroyed: buffers may be given back during the program's exit.
  static nxPageCache* const cache = new nxPageCache;
  return *cache;
}

}  // namespace

void* AllocatePages(const size_t bytes, size_t* mapped, const bool cleared) {
  if (mapped) *mapped = 0;
#ifdef MADV_HUGEPAGE
  if (bytes >= kLargeFrom && mapped) {
    const size_t span = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    size_t size = 0;
    if (void* const data = PageCache().Take(span, &size)) {
      if (cleared) memset(data, 0, bytes);
      *mapped = size;
      return data;
    }
    // Mapped one large page longer than needed and cut to a large-page boundary, so that the
    // buffer can sit on whole large pages.
    void* const map = mmap(nullptr, span + kLargePage, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map != MAP_FAILED) {
      const uintptr_t start = reinterpret_cast<uintptr_t>(map);
      const uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
      if (aligned > start) munmap(map, aligned - start);
      munmap(reinterpret_cast<void*>(aligned + span), start + kLargePage - aligned);
      void* const data = reinterpret_cast<void*>(aligned);
      madvise(data, span, MADV_HUGEPAGE);
      *mapped = span;
      return data;
    }
  }
#endif
  if (!cleared) return std::malloc(bytes ? bytes : 1);
  return std::calloc(bytes ? bytes : 1, 1);
}

void FreePages(void* data, const size_t mapped) {
  if (mapped) PageCache().Keep(data, mapped);
  else std::free(data);
}

bool PrefaultMemory(void* data, const size_t size) {
#ifdef MADV_POPULATE_WRITE
  if (size < kPrefaultFrom || !prefaultKnown.load(std::memory_order_relaxed)) return false;
  const uintptr_t page = PageSize();
  const uintptr_t first = (reinterpret_cast<uintptr_t>(data) + page - 1) / page * page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) / page * page;
  if (end <= first) return false;
  const int saved = errno;
  const bool done = madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0;
  if (!done && errno == EINVAL) prefaultKnown.store(false, std::memory_order_relaxed);
  errno = saved;
  return done;
#else
  (void)data;
  (void)size;
  return false;
#endif
}

void AdviseLargePages(void* data, const size_t size) {
#ifdef MADV_HUGEPAGE
  if (size < 4 * kLargePage) return;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kLargePage - 1);
  const int saved = errno;
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  errno = saved;
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace platform
