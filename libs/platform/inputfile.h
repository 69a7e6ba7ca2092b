// Input files opened under the same check that platform::InputFileProblem makes on a path.
#ifndef NX_PLATFORM_INPUTFILE_H
#define NX_PLATFORM_INPUTFILE_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace platform {

// InputFileProblem's check on what is opened, so that nothing can be put in the file's place
// between the look and the open: the file open for reading in binary (not inherited by programs
// this one starts), or null. Null with *problem set to the reason when it is refused (errno EFBIG
// for the size, EINVAL for what it is), with *problem empty when it cannot be opened (errno
// tells why). The open never waits for a pipe's writer. The readers that take a file whole (a
// configuration, the registry, a script, a plug-in, a plain world) hold it to
// kMaxWholeFileBytes; archives, read member by member, to what their offsets reach.
FILE* OpenInputFile(const char* path, int64_t maxBytes, std::string* problem);

}  // namespace platform

#endif
