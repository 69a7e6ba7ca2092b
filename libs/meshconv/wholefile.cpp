#include "meshconv/wholefile.h"

#include "platform/platform.h"

nxFileBytes ReadWholeFile(FILE* input) {
  nxFileBytes data;
  // A plain file is read in one piece of its size; anything else grows as it comes.
  const platform::nxFileStatus status = platform::StatusOf(input);
  const long start = ftell(input);
  if (status.kind == platform::nxFileKind::kFile && start >= 0 && status.size > start) {
    // Straight into place; a short read is the end (or ferror), a file grown since goes on below.
    data.resize(size_t(status.size - start));
    const size_t expected = data.size();
    data.resize(fread(data.data(), 1, expected, input));
    if (data.size() < expected) return data;
  }
  uint8_t block[65536];
  size_t got;
  while ((got = fread(block, 1, sizeof block, input)) > 0)
    data.insert(data.end(), block, block + got);
  return data;
}

void SkipUtf8Mark(FILE* input) {
  unsigned char mark[3];
  rewind(input);
  if (fread(mark, 1, 3, input) == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF)
    return;
  rewind(input);
}
