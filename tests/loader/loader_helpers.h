// The test bench of the world-file reader: a system interface that records what is printed
// and opens real files, a fatal-error hook that records its calls and returns, and a scratch
// directory that each test works in.
#ifndef NX_TESTS_LOADER_HELPERS_H
#define NX_TESTS_LOADER_HELPERS_H

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "system/iface/systeminterface.h"

class nxWorld;

class nxRecordingSystem final : public nxSystemInterface {
 public:
  std::vector<std::pair<int, std::string>> printed;
  std::string Text() const;
  bool Printed(const std::string& text) const { return Text().find(text) != std::string::npos; }
  // Messages of one type, concatenated.
  std::string TextOfType(int type) const;

  nxResult QueryInterface(const nxIID&, void** out) override {
    *out = nullptr;
    return NX_E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  nxResult GetWidth(int* w) override { *w = 0; return NX_OK; }
  nxResult GetHeight(int* h) override { *h = 0; return NX_OK; }
  nxResult GetFullScreen(bool* f) override { *f = false; return NX_OK; }
  nxResult GetDepth(int* d) override { *d = 32; return NX_OK; }
  nxResult GetSubsystem(int, void** out) override {
    *out = nullptr;
    return NX_E_FAIL;
  }
  nxResult Print(int type, const char* text) override {
    printed.emplace_back(type, text);
    return NX_OK;
  }
  nxResult FOpen(const char* name, const char* mode, FILE** stream) override;
  nxResult FClose(FILE* stream) override;
  nxResult GetTime(int* t) override { *t = 0; return NX_OK; }
  nxResult Shutdown() override { return NX_OK; }
  nxResult IsShutdown(bool* s) override { *s = false; return NX_OK; }
  nxResult ConfigGetInt(const char*, const char*, int* v, int d) override { *v = d; return NX_OK; }
  nxResult ConfigGetStr(const char*, const char*, const char** v, const char* d) override {
    *v = d;
    return NX_OK;
  }
  nxResult ConfigGetYesNo(const char*, const char*, bool* v, bool d) override {
    *v = d;
    return NX_OK;
  }
  nxResult QueueKeyEvent(int, bool) override { return NX_OK; }
  nxResult QueueMouseEvent(int, bool, int, int, int) override { return NX_OK; }
};

// Installs the recording system and hook, works in a fresh directory, and puts every
// process-wide value it touches back afterwards.
class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file in the scratch directory.
  void WriteFile(const std::string& name, const std::string& data);
  // Writes a zip archive of (member, data) pairs in the scratch directory.
  void WriteZip(const std::string& name,
                const std::vector<std::pair<std::string, std::string>>& members);
  // Copies a file of the repository's data/ folder into the scratch directory.
  void CopyData(const std::string& relative, const std::string& name);
  // A world text written to "w.txt" and read with OpenWorldFile.
  bool LoadText(const std::string& text);

  static int fatalCalls;
  nxRecordingSystem sys;
  nxWorld* world = nullptr;
  std::string dir;

 private:
  static void RecordFatal(int, bool);
  std::string oldDir;
  void* savedSystem = nullptr;
  nxWorld* savedWorld = nullptr;
  void* savedHook = nullptr;
  int savedCellSize = 0;
  int savedAmbient[3] = {0, 0, 0};
};

// A small BMP of solid colour.
std::string MakeBmp(int width, int height, unsigned char r, unsigned char g, unsigned char b);
// A short 8-bit mono WAV.
std::string MakeWav(int samples);

#endif
