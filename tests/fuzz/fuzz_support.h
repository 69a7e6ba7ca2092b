// What the fuzz targets share: a scratch directory for readers that only open files. Files are
// never synced to the disk in a fuzz program (fsync does nothing there).
#ifndef NX_TESTS_FUZZ_FUZZ_SUPPORT_H
#define NX_TESTS_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace nxfuzz {

// A directory of its own under $TMPDIR (else /tmp), made on the first call and the working
// directory from then on; removed when the process exits normally.
const std::string& ScratchDir();
// Writes the bytes as a file in the scratch directory; false when it cannot.
bool WriteScratchFile(const char* name, const uint8_t* data, size_t size);
// Removes a file of the scratch directory, if there.
void RemoveScratchFile(const char* name);

}  // namespace nxfuzz

#endif
