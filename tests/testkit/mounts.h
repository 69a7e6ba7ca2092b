// Code run in a child process with mounts of its own: a small file system that fills up, or a
// file bound over another, without touching the machine's mounts. The child gets a mount
// namespace of its own, inside a user namespace of its own when the process may not make one
// alone, so that it works with and without root.
#ifndef NX_TESTS_TESTKIT_MOUNTS_H
#define NX_TESTS_TESTKIT_MOUNTS_H

#include <cstddef>
#include <functional>
#include <string>

namespace nxtest {

// What ExitCodeWithOwnMounts gives when the child could not get its mounts.
constexpr int kNoOwnMounts = 125;

// Runs body in a child process in whose own mount namespace a memory file system of the given
// size is mounted on folder (an existing folder). Gives body's exit code; kNoOwnMounts with why
// set when the namespace or the file system could not be made; -1 when the child did not end
// within seconds (it is killed then) or ended otherwise.
int ExitCodeWithOwnMounts(const std::string& folder, size_t bytes, const std::function<int()>& body,
                          std::string& why, int seconds = 120);

// Fills the file system of folder with a file of the name, so that `left` bytes (a whole
// number of its blocks) stay free; false, with why set, when it cannot.
bool FillUpTo(const std::string& folder, const std::string& filler, size_t left, std::string& why);

// Binds the file over itself, so that it becomes a mount point: it reads and writes as before,
// but nothing can be renamed over it or remove it (EBUSY). Only in a child of
// ExitCodeWithOwnMounts. False, with why set, when it cannot.
bool PinInPlace(const std::string& file, std::string& why);

// Binds the file or folder over itself read-only: whatever is in it reads as before, and every
// write there fails with EROFS, root's too. Only in a child of ExitCodeWithOwnMounts. False,
// with why set, when it cannot.
bool BindReadOnly(const std::string& path, std::string& why);

// Marks the file immutable: nothing may write, rename or remove it (EPERM), root included. The
// mark needs a capability that root of a user namespace lacks; on the memory file system of
// ExitCodeWithOwnMounts it goes with the child's mounts. False, with why set, when it cannot.
bool MakeImmutable(const std::string& file, std::string& why);

}  // namespace nxtest

#endif
