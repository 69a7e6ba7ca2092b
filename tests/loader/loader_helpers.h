// The test bench of the world-file reader: a system interface that records what is printed
// and opens real files, a fatal-error hook that records its calls and returns, and a scratch
// directory (the test kit's) that each test works in.
#ifndef NX_TESTS_LOADER_HELPERS_H
#define NX_TESTS_LOADER_HELPERS_H

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/fake_system.h"
#include "loader/loadresult.h"
#include "testkit/scratch.h"

class nxWorld;

// Opens real files.
class nxRecordingSystem final : public nxFakeSystem {
 public:
  nxResult FOpen(const char* name, const char* mode, FILE** stream) override;
  nxResult FClose(FILE* stream) override;
};

// Installs the recording system and hook, works in a fresh directory, and puts every
// process-wide value it touches back afterwards.
class LoaderTest : public nxtest::ScratchTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a zip archive of (member, data) pairs in the scratch directory.
  void WriteZip(const std::string& name,
                const std::vector<std::pair<std::string, std::string>>& members);
  // Copies a file of the repository's data/ folder into the scratch directory.
  void CopyData(const std::string& relative, const std::string& name);
  // Copies a level of data/ without the lightmaps shipped in it, which were lit with the demo's
  // ambient light: the level as its world and images make it, for a test to light.
  void CopyUnlitLevel(const std::string& relative, const std::string& name);
  // A world text written to "w.txt" and read with OpenWorldFile; its result is kept in loaded.
  bool LoadText(const std::string& text);

  static int fatalCalls;
  nxRecordingSystem sys;
  nxWorld* world = nullptr;
  nxLoadResult loaded;

 private:
  static void RecordFatal(int, bool);
  void* savedHook = nullptr;
};

// A loader test whose worlds have the textures a.bmp and b.bmp.
class TwoTextureTest : public LoaderTest {
 protected:
  void SetUp() override;
  // A world with textures a.bmp and b.bmp and the given statements.
  bool Load(const std::string& body);
};

// A small BMP of solid colour.
std::string MakeBmp(int width, int height, unsigned char r, unsigned char g, unsigned char b);
// A short 8-bit mono WAV.
std::string MakeWav(int samples);

#endif
