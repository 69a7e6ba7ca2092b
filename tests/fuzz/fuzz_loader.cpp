/*
 * Sets up the loading engine once per process and hands back one shared system object. The first
 * PrepareLoader call registers the readers, replaces the global fatal-error handler, then copies
 * source-tree files and a generated sound into the scratch directory; later calls return the same
 * object at once. A file that cannot be read or written aborts the process, so a run does not go
 * on with missing fixtures.
 */
#include "fuzz/fuzz_loader.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/fake_system.h"
#include "engine/globals.h"
#include "fuzz/fuzz_support.h"
#include "media/imgloader.h"
#include "media/sndloader.h"
#include "system/system.h"

namespace nxfuzz {

namespace {

class FuzzSystem final : public nxFakeSystem {
 public:
  explicit FuzzSystem(bool verbose) : verbose(verbose) {}
  nxResult Print(nxMessageType, const char* text) override {
    if (verbose) std::fputs(text, stderr);
    return kOk;
  }
  // The name goes to fopen unchanged, so a relative one resolves in the working directory, which
  // ScratchDir has moved to the scratch directory.
  nxResult FOpen(const char* name, const char* mode, FILE** stream) override {
    *stream = std::fopen(name, mode);
    return *stream ? kOk : kEFail;
  }
  nxResult FClose(FILE* stream) override {
    if (stream) std::fclose(stream);
    return kOk;
  }

 private:
  const bool verbose;
};

// Returns instead of ending the process, so an input that raises a fatal error does not stop the
// run.
void ReturningFatal(int, bool) {}

std::vector<uint8_t> ReadSource(const char* relative) {
  std::vector<uint8_t> bytes;
  FILE* const file = std::fopen((std::string(NX_SOURCE_DIR) + "/" + relative).c_str(), "rb");
  if (!file) {
    std::fprintf(stderr, "cannot read %s of the source tree\n", relative);
    std::abort();
  }
  for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(uint8_t(c));
  std::fclose(file);
  return bytes;
}

// Appends the low bytes of v, least significant first, as RIFF expects: 8000 in 4 bytes becomes 40
// 1F 00 00 in hex.
void Put(std::vector<uint8_t>& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; i++) b.push_back(uint8_t(v >> (8 * i)));
}

// A short 8-bit mono WAV.
std::vector<uint8_t> Wav() {
  const int samples = 64;
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
  // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk, 8 for
  // the data header and 64 samples give 100.
  Put(b, 36 + samples, 4);
  for (char c : std::string("WAVEfmt ")) b.push_back(uint8_t(c));
  Put(b, 16, 4);
  Put(b, 1, 2);
  Put(b, 1, 2);
  Put(b, 8000, 4);
  Put(b, 8000, 4);
  Put(b, 1, 2);
  Put(b, 8, 2);
  for (char c : std::string("data")) b.push_back(uint8_t(c));
  Put(b, samples, 4);
  for (int i = 0; i < samples; i++) b.push_back(uint8_t(128 + (i % 16) * 4));
  return b;
}

void Place(const char* name, const std::vector<uint8_t>& bytes) {
  if (!WriteScratchFile(name, bytes.data(), bytes.size())) {
    std::fprintf(stderr, "cannot write %s into the scratch directory\n", name);
    std::abort();
  }
}

}  // namespace

nxSystemInterface* PrepareLoader() {
  const char* const verbose = std::getenv("NXFUZZ_VERBOSE");
  // Built on the first call only, so a later change of the environment variable has no effect.
  static FuzzSystem system(verbose && *verbose && *verbose != '0');
  static bool done = false;
  if (done) return &system;
  done = true;
  nxRegisterImageLoaders();
  nxRegisterSoundLoaders();
  FatalErrorHandler = ReturningFatal;
  ScratchDir();
  const std::vector<uint8_t> stone = ReadSource("data/worlds/stone.bmp");
  Place("stone.bmp", stone);
  Place("a.bmp", stone);
  Place("wood.bmp", ReadSource("data/worlds/wood.bmp"));
  Place("b.bmp", ReadSource("data/worlds/wood.bmp"));
  Place("floor.bmp", ReadSource("data/worlds/floor.bmp"));
  Place("standard.zip", ReadSource("data/libs/standard.zip"));
  Place("beep.wav", Wav());
  return &system;
}

}  // namespace nxfuzz
