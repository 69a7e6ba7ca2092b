// Shared fixture of the system driver's tests: a scratch directory with a registry file
// that names the fake plug-in, a configuration, a fatal-error hook that records, and the
// process-wide state put back after each test.
#ifndef NX_TESTS_SYSTEM_HELPERS_H
#define NX_TESTS_SYSTEM_HELPERS_H

#include "system/os2system.h"
#include "system/iface/driveroptions.h"
#include "testkit/scratch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class nxConfigFile;

// An option interface like the engine's: a fixed table, values kept here.
class FakeEngineOptions : public nxDriverOptions {
 public:
  static const nxOptionDescription kTable[];
  static const int kCount;
  nxOptionValue values[16];
  std::vector<std::string> calls;  // names of the options set, in order
  bool refuseValues = false;       // SetOption refuses every value, as for one out of range

  FakeEngineOptions();
  nxResult QueryInterface(const nxIID& iid, void** out) override;
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 0; }
  nxResult SetOption(int id, const nxOptionValue* value) override;
  nxResult GetOption(int index, nxOptionValue* value) override;
  nxResult GetNumberOptions(int* count) override;
  nxResult GetOptionDescription(int index, nxOptionDescription* description) override;
  const nxOptionValue& Value(const char* name) const;
};

// A program's application class, as small as can be.
class TestSystem : public nxOS2System {
 public:
  struct Frame {
    int elapsed, now;
  };
  std::vector<Frame> frames;
  int stopAfter = 1;  // frames before the shutdown flag is set

  void NextFrame(int elapsed, int now) override;
};

class SystemTest : public nxtest::ScratchTest {
 protected:
  void* fakeModule = nullptr;
  nxFatalErrorFunc oldHandler = nullptr;
  static std::vector<int> fatalCalls;

  void SetUp() override;
  void TearDown() override;

  // Writes the program's configuration file and makes it SystemConfig.
  void SetConfig(const std::string& text);
  // The fake plug-in's call log.
  std::string PluginLog();
  void ClearPluginLog();
  static void RecordingFatalHandler(int code, bool mayReturn);
};

#endif
