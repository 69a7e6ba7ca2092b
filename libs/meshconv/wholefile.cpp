#include "meshconv/wholefile.h"

std::vector<uint8_t> ReadWholeFile(FILE* input) {
  std::vector<uint8_t> data;
  // A file that tells its size is read in one piece; a stream that cannot seek grows as it comes.
  const long start = ftell(input);
  if (start >= 0 && fseek(input, 0, SEEK_END) == 0) {
    const long end = ftell(input);
    fseek(input, start, SEEK_SET);
    if (end > start) data.reserve(size_t(end - start));
  }
  uint8_t block[65536];
  size_t got;
  while ((got = fread(block, 1, sizeof block, input)) > 0)
    data.insert(data.end(), block, block + got);
  return data;
}
