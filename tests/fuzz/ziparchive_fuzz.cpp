// Fuzz target: the zip archive reader. The bytes are an archive file: its members are read,
// one is deleted and one added, and the archive is rebuilt and read again. The same bytes are
// then read as the catalogue of an archive kept in directory mode.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "util/ziparchive.h"

namespace {

// The member names the seed archives use; the fuzzer finds others through the comparisons.
const char* const kNames[] = {"a", "b", "world", "library", "nubrx.cfg", "dir/c.txt"};
const char kAdded[] = "added member";

void ReadAll(nxZipArchive& zip) {
  for (const char* name : kNames) {
    size_t listed = 0;
    const bool exists = zip.FileExists(name, &listed);
    size_t size = 0;
    char* const data = zip.Read(name, &size);
    if (data && (!exists || data[size] != 0)) {
      std::fprintf(stderr, "member '%s' read but not listed, or not 0-terminated\n", name);
      std::abort();
    }
    delete[] data;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!nxfuzz::WriteScratchFile("fuzz.zip", data, size)) return 0;
  {
    nxZipArchive zip("fuzz.zip");
    ReadAll(zip);
    zip.DeleteFile("b");
    nxZipEntry* const entry = zip.NewFile("added", sizeof(kAdded));
    zip.Write(entry, kAdded, sizeof(kAdded));
    if (zip.Flush()) {
      ReadAll(zip);
      size_t length = 0;
      char* const added = zip.Read("added", &length);
      if (!added || length != sizeof(kAdded) || memcmp(added, kAdded, length) != 0 ||
          zip.FileExists("b")) {
        std::fprintf(stderr, "the rebuilt archive lost the added member or kept the deleted one\n");
        std::abort();
      }
      delete[] added;
    }
  }
  nxfuzz::RemoveScratchFile("fuzz.zip");

  mkdir("fuzzdir", 0700);
  if (nxfuzz::WriteScratchFile("fuzzdir/-dir-.zip", data, size)) {
    nxZipArchive zip("fuzzdir.zip", true, nullptr);
    ReadAll(zip);
  }
  nxfuzz::RemoveScratchFile("fuzzdir/-dir-.zip");
  return 0;
}
