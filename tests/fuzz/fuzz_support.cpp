#include "fuzz/fuzz_support.h"

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace nxfuzz {

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return std::remove(path) == 0 ? 0 : -1;
}

std::string scratchPath;

void RemoveScratch() {
  if (!scratchPath.empty()) nftw(scratchPath.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

const std::string& ScratchDir() {
  if (scratchPath.empty()) {
    const char* const tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/nxfuzz.XXXXXX";
    if (!mkdtemp(&pattern[0]) || chdir(pattern.c_str()) != 0) {
      // Without it the readers would write into whatever directory the run started in.
      std::fprintf(stderr, "cannot make the scratch directory %s\n", pattern.c_str());
      std::abort();
    }
    scratchPath = pattern;
    std::atexit(RemoveScratch);
  }
  return scratchPath;
}

bool WriteScratchFile(const char* name, const uint8_t* data, size_t size) {
  const std::string path = ScratchDir() + "/" + name;
  FILE* const file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && ok;
}

void RemoveScratchFile(const char* name) { std::remove((ScratchDir() + "/" + name).c_str()); }

}  // namespace nxfuzz

// What the fuzz programs write goes into their scratch directory, which is thrown away: a sync
// would only make the targets that save (archives, world and camera files, configurations) wait
// on the disk once per input. Every sync of the process succeeds without one.
extern "C" int fsync(int) { return 0; }
