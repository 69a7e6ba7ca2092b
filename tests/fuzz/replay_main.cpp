// Replays inputs through a fuzz target without the fuzzing engine: every file named on the
// command line, and every file of every directory named there (one level, in name order), is
// read and handed to LLVMFuzzerTestOneInput. This is how the ordinary build runs the corpora
// as regression tests. With NXFUZZ_ROUNDS=N (N > 1) the whole set is replayed N times without
// naming each input, and the processor time per input is printed: the speed of a target on one
// core, which a busy machine's clock does not show.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* const file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  bytes.clear();
  uint8_t block[65536];
  size_t got;
  while ((got = std::fread(block, 1, sizeof(block), file)) > 0)
    bytes.insert(bytes.end(), block, block + got);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

// The files a command-line argument stands for, as absolute paths: targets may change the
// working directory.
bool Collect(const char* argument, std::vector<std::string>& files) {
  char resolved[PATH_MAX];
  struct stat st;
  if (!realpath(argument, resolved) || stat(resolved, &st) != 0) {
    std::fprintf(stderr, "replay: cannot find '%s'\n", argument);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    files.push_back(resolved);
    return true;
  }
  DIR* const dir = opendir(resolved);
  if (!dir) {
    std::fprintf(stderr, "replay: cannot list '%s'\n", resolved);
    return false;
  }
  std::vector<std::string> found;
  while (const dirent* entry = readdir(dir)) {
    const std::string path = std::string(resolved) + "/" + entry->d_name;
    if (entry->d_name[0] != '.' && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      found.push_back(path);
  }
  closedir(dir);
  std::sort(found.begin(), found.end());
  files.insert(files.end(), found.begin(), found.end());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; i++)
    if (!Collect(argv[i], files)) return 1;
  if (files.empty()) {
    std::fprintf(stderr, "replay: no inputs (usage: %s FILE-OR-DIRECTORY...)\n", argv[0]);
    return 1;
  }
  const char* const roundsText = std::getenv("NXFUZZ_ROUNDS");
  const long rounds = roundsText ? std::strtol(roundsText, nullptr, 10) : 1;
  std::vector<std::vector<uint8_t>> inputs(files.size());
  for (size_t i = 0; i < files.size(); i++)
    if (!ReadFile(files[i], inputs[i])) {
      std::fprintf(stderr, "replay: cannot read '%s'\n", files[i].c_str());
      return 1;
    }
  // The first round makes what a target makes once per process; the rounds after it are timed.
  std::clock_t start = 0;
  for (long round = 0; round < (rounds > 1 ? rounds : 1); round++) {
    if (round == 1) start = std::clock();
    for (size_t i = 0; i < files.size(); i++) {
      const std::vector<uint8_t>& bytes = inputs[i];
      // Named before it runs, so that a crash report says which input it was.
      if (rounds <= 1)
        std::fprintf(stderr, "replay: %s (%zu bytes)\n", files[i].c_str(), bytes.size());
      // A copy of exactly the input's size, so that reading one byte past it is caught.
      std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() ? bytes.size() : 1]);
      std::copy(bytes.begin(), bytes.end(), copy.get());
      LLVMFuzzerTestOneInput(copy.get(), bytes.size());
    }
  }
  if (rounds > 1) {
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    const double runs = double(rounds - 1) * double(files.size());
    std::printf("replayed %.0f inputs in %.3f s of processor time: %.0f inputs a second\n", runs,
                seconds, seconds > 0 ? runs / seconds : 0.0);
    return 0;
  }
  std::printf("replayed %zu inputs\n", files.size());
  return 0;
}
