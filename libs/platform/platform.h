// What the libraries ask of the operating system: files and folders, modules, time, memory and
// interrupts. One implementation file per system lies beside this header (posix.cpp).
// Calls that fail leave the system's error number in errno, as the C library does.
#ifndef NX_PLATFORM_PLATFORM_H
#define NX_PLATFORM_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// ---- Files and folders ----

enum class nxFileKind { kMissing, kFile, kFolder, kLink, kOther };
// What a kOther is.
enum class nxSpecialKind { kNone, kPipe, kSocket, kCharacterDevice, kBlockDevice, kUnknown };

struct nxFileStatus {
  nxFileKind kind = nxFileKind::kMissing;
  nxSpecialKind special = nxSpecialKind::kNone;  // kNone unless kind is kOther
  int64_t size = 0;
  // Last change of the contents, in seconds since 1970 (UTC).
  int64_t modified = 0;
};

// What a path names; links are followed unless followLinks is false (a link is then kLink).
// kMissing when it cannot be looked at (errno tells why).
nxFileStatus StatusOf(const char* path, bool followLinks = true);
// What an open file is.
nxFileStatus StatusOf(FILE* file);
inline bool IsFile(const char* path) { return StatusOf(path).kind == nxFileKind::kFile; }
inline bool IsFolder(const char* path) { return StatusOf(path).kind == nxFileKind::kFolder; }

// Input that a reader takes as a file of its own (a world, a library, a model, a script) must be
// a regular file no larger than the reader can hold. This looks at what path names without
// opening it, so that a pipe is never waited on and a device is never read: "" when it is such a
// file, or when nothing can be looked at there (opening it then tells why); otherwise the reason
// to print after the name, such as "is a pipe, not a regular file" or "is 5000000000 bytes long,
// more than the 4294967295 this reader can hold". maxBytes below 0 sets no limit.
std::string InputFileProblem(const char* path, int64_t maxBytes = -1);
// InputFileProblem's check on a file already open, which nothing can put another in the place of.
std::string OpenFileProblem(FILE* file, int64_t maxBytes);
// The largest file that a reader holding all of it at once takes (a plain world file, a model,
// an image or a sound): 1 GiB.
constexpr int64_t kMaxWholeFileBytes = int64_t(1) << 30;

// Whether this process may read, or write, what the path names. CanWriteInto asks of a folder
// whether files can be made and replaced in it.
bool CanRead(const char* path);
bool CanWrite(const char* path);
bool CanWriteInto(const char* folder);

// The names in a folder ("." and ".." left out) in the system's order; false when the folder
// cannot be read.
[[nodiscard]] bool ListFolder(const char* path, std::vector<std::string>* names);
// Makes one folder; true also when it is there already.
[[nodiscard]] bool MakeFolder(const char* path);
// Removes a file (not a folder).
bool RemoveFile(const char* path);
// The process's current folder; "" when it cannot be told.
std::string CurrentFolder();
// The absolute path without links, "." or ".." of something that exists; "" otherwise.
std::string RealPath(const char* path);

// Creates a file that must not exist yet (errno EEXIST when it does), open for writing in
// binary, with the mode a new file gets; not inherited by programs this one starts.
FILE* CreateNewFile(const char* name);
// Gives an open file the permissions of the file at path, when that is a plain file; true also
// when there is nothing to copy.
[[nodiscard]] bool CopyPermissions(const char* path, FILE* file);
// Waits until what was written to the file is on the disk.
[[nodiscard]] bool SyncFile(FILE* file);
// The same for a folder's entries (a rename in it); failure only costs that guarantee.
void SyncFolder(const char* path);

// ---- Modules ----

// Loads a shared library whose symbols stay private to it; null on failure (ModuleError tells
// why).
void* LoadModule(const char* name);
// An exported symbol's address; null when the module has none.
void* FindSymbol(void* module, const char* name);
bool FreeModule(void* module);
// The system's reason for the last module call that failed; null when it gave none.
const char* ModuleError();
// Why the regular file at path cannot be loaded as a module of this machine, in the words of a
// refusal after the file's name ("is cut short: ..."); "" when it is a whole shared object for
// this machine: its header, class and machine are this machine's and every loadable segment
// lies within the file (also "" when it cannot be opened: the loader then says why). A cut
// copy would otherwise be mapped past its end and fault when run.
std::string ModuleFileProblem(const char* path);
// The file of the loaded module that holds address, links resolved; "" when none does.
std::string ModulePathOf(const void* address);

// ---- Time and the process ----

// Milliseconds from a fixed point in the past that never jumps (not the time of day).
uint64_t MonotonicMilliseconds();
// Nanoseconds of the time of day: for names that must differ, never for durations.
uint64_t WallClockNanoseconds();
// The local calendar time of a moment in seconds since 1970 (UTC).
std::tm LocalTime(int64_t seconds);
// Sleeps at least ms milliseconds (nothing for 0 or less), also when signals arrive.
void Sleep(int ms);
// Lets other threads run before this one goes on.
void YieldThread();
// Runs the process at the lowest priority, so that the rest of the machine stays responsive.
void LowerPriority();
int ProcessId();

// Catches an interrupt (Ctrl+C) and a request to end while it lives, so that a program can end
// in order at its next frame; the handling before comes back after it. One at a time.
class nxInterruptGuard {
 public:
  nxInterruptGuard();
  ~nxInterruptGuard();
  nxInterruptGuard(const nxInterruptGuard&) = delete;
  nxInterruptGuard& operator=(const nxInterruptGuard&) = delete;
  // True once either arrived.
  static bool Interrupted();
  // The signal that arrived first (SIGINT or SIGTERM); 0 before either.
  static int Signal();

 private:
  struct nxSaved;
  std::unique_ptr<nxSaved> saved;
};

// ---- Memory ----

// Memory for a large buffer, zeroed unless the caller fills it itself (cleared false): from a
// megabyte up it is mapped on whole large pages where the system has them, and *mapped is its
// size for FreePages (0 when it came from the heap). Null when there is no memory. A mapping
// given back is kept for a while (a few tens of megabytes at most) and handed out again to a
// buffer of about its size, without the system faulting in and clearing its pages anew.
void* AllocatePages(size_t bytes, size_t* mapped, bool cleared = true);
void FreePages(void* data, size_t mapped);
// Hints for a large buffer that is about to be filled from end to end. PrefaultMemory asks for
// all its pages at once instead of one fault a page (true when the system did); a system that
// does not know the request is not asked again, and its pages fault in one by one as the buffer
// is filled. AdviseLargePages asks for large pages. Neither changes the contents or errno, and
// nothing depends on the system taking them.
bool PrefaultMemory(void* data, size_t size);
void AdviseLargePages(void* data, size_t size);

}  // namespace platform

#endif
