// Files replaced whole: written to a temporary beside the target and renamed over it, so that a
// reader (or a crash) finds either the old file or the complete new one, never half of it.
#ifndef NX_UTIL_ATOMICFILE_H
#define NX_UTIL_ATOMICFILE_H

#include <cstddef>
#include <cstdio>
#include <string>

// Open a temporary for the target, write bytes through Write or the stream, then Commit; a file
// that is not committed (Abandon, the destructor, any failure) is removed and the target stays
// as it was. A replaced file keeps its permission bits; a new one gets 0666 less the umask.
// A target that is a symbolic link has the file it points to replaced, the link kept. A target
// that is there and is no regular file (a folder, a named pipe, a device, a socket), itself or
// through a link, is never replaced: Open (or Commit, when it has become one since) fails with
// EISDIR for a folder and ENOTSUP for the others, and nothing is created.
class nxAtomicFile {
 public:
  nxAtomicFile() = default;
  ~nxAtomicFile() { Abandon(); }
  nxAtomicFile(const nxAtomicFile&) = delete;
  nxAtomicFile& operator=(const nxAtomicFile&) = delete;

  // Creates the temporary (closed on exec); false when it cannot be made. An open temporary of
  // an earlier target is abandoned first.
  [[nodiscard]] bool Open(const char* target);
  bool IsOpen() const { return file != nullptr; }
  // The temporary's stream for writers that format their output (fprintf, fputc); its errors
  // are found by Commit. Null when not open.
  FILE* Stream() const { return file; }
  // False once any write has failed.
  [[nodiscard]] bool Write(const void* data, size_t length);
  // Bytes written so far, -1 when not open.
  long Tell() const;
  // Flushes the data to the disk, sets the mode and renames the temporary over the target.
  // False when anything failed; the temporary is then gone and the target untouched.
  [[nodiscard]] bool Commit();
  // Closes and removes the temporary; nothing happens to the target.
  void Abandon();

  // The target as given to Open, and the errno value of the first failure (0 when none).
  const std::string& Target() const { return target; }
  int Error() const { return error; }
  // Why the first failure happened, for a message behind the target's name: what the target
  // is when it was refused ("it is a named pipe, not a regular file"), else the system's text
  // for Error(). Empty when nothing failed.
  std::string Reason() const;

  // Open, one Write and Commit; on failure the reason, as Reason() gives it, when asked for.
  [[nodiscard]] static bool Replace(const char* target, const void* data, size_t length,
                                    std::string* reason = nullptr);

 private:
  bool Fail(int errorNumber);
  // Fails when what the rename would replace is there and is no regular file.
  bool RefuseSpecialTarget();

  std::string target;
  std::string destination;  // the target with symbolic links resolved: what the rename replaces
  std::string temp;
  std::string refusal;  // what the target is, when it was refused
  FILE* file = nullptr;
  bool failed = false;
  int error = 0;
};

#endif
