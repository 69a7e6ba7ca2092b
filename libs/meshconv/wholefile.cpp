#include "meshconv/wholefile.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/platform.h"

void nxFileBytes::Resize(const size_t size) {
  if (size > room) {
    const size_t grown = std::max(size, 2 * room);
    std::unique_ptr<uint8_t[]> larger(new uint8_t[grown]);
    if (count > 0) memcpy(larger.get(), bytes.get(), count);
    bytes = std::move(larger);
    room = grown;
  }
  count = size;
}

void nxFileBytes::Append(const uint8_t* from, const size_t n) {
  const size_t at = count;
  Resize(count + n);
  if (n > 0) memcpy(bytes.get() + at, from, n);
}

nxFileBytes ReadWholeFile(FILE* input) {
  nxFileBytes data;
  // A plain file is read in one piece of its size; anything else grows as it comes.
  const platform::nxFileStatus status = platform::StatusOf(input);
  const long start = ftell(input);
  if (status.kind == platform::nxFileKind::kFile && start >= 0 && status.size > start) {
    // Straight into place; a short read is the end (or ferror), a file grown since goes on below.
    data.Resize(size_t(status.size - start));
    const size_t expected = data.Size();
    data.Resize(fread(data.Data(), 1, expected, input));
    if (data.Size() < expected) return data;
  }
  uint8_t block[65536];
  size_t got;
  while ((got = fread(block, 1, sizeof block, input)) > 0) data.Append(block, got);
  return data;
}

void SkipUtf8Mark(FILE* input) {
  unsigned char mark[3];
  rewind(input);
  if (fread(mark, 1, 3, input) == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF)
    return;
  rewind(input);
}
