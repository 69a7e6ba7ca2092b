#include "meshconv/wholefile.h"

#include <sys/stat.h>

std::vector<uint8_t> ReadWholeFile(FILE* input) {
  std::vector<uint8_t> data;
  // A plain file is read in one piece of its size; anything else grows as it comes.
  struct stat status;
  const long start = ftell(input);
  if (fstat(fileno(input), &status) == 0 && S_ISREG(status.st_mode) && start >= 0 &&
      status.st_size > start)
    data.reserve(size_t(status.st_size - start));
  uint8_t block[65536];
  size_t got;
  while ((got = fread(block, 1, sizeof block, input)) > 0)
    data.insert(data.end(), block, block + got);
  return data;
}
