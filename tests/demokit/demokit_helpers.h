// Fakes shared by the demo-support tests: a system that records messages and opens real files,
// and a 3D driver that keeps its render states.
#ifndef NX_TESTS_DEMOKIT_HELPERS_H
#define NX_TESTS_DEMOKIT_HELPERS_H

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/engine_helpers.h"
#include "engine/fake_system.h"
#include "system/console.h"

// Records what is printed, as the fake system does, and opens files for real.
class nxFileSystem : public nxFakeSystem {
 public:
  bool shutdown = false;
  nxResult FOpen(const char* name, const char* mode, FILE** stream) override {
    *stream = std::fopen(name, mode);
    return *stream ? kOk : kEFail;
  }
  nxResult FClose(FILE* stream) override {
    if (stream) std::fclose(stream);
    return kOk;
  }
  nxResult Shutdown() override {
    shutdown = true;
    return kOk;
  }
  void Forget() { printed.clear(); }
};

// A 2D driver whose double buffering and extensions can be refused.
class nxSwitchDriver2D : public nxFakeDriver2D {
 public:
  bool doubleBuffer = false;
  bool refuseDoubleBuffer = false;
  std::vector<std::string> extensions;
  nxResult DoubleBuffer(bool on) override {
    if (refuseDoubleBuffer) return kEFail;
    doubleBuffer = on;
    return kOk;
  }
  nxResult GetDoubleBufferState(bool* on) override {
    *on = doubleBuffer;
    return kOk;
  }
  nxResult PerformExtension(const char* command) override {
    extensions.push_back(command ? command : "(null)");
    return command && std::string(command) == "fullscreen" ? kOk : kEFail;
  }
};

// Keeps every render state it is given (unset ones read 0) and refuses the options listed.
class nxStateDriver3D : public nxStubDriver3D {
 public:
  std::map<int, int32_t> states;
  std::set<int> refused;
  std::vector<std::string> calls;
  nxSwitchDriver2D switch2D;

  nxResult SetRenderState(int option, int32_t value) override {
    calls.push_back("Set " + std::to_string(option) + " " + std::to_string(value));
    if (refused.count(option)) return kEFail;
    states[option] = value;
    return kOk;
  }
  nxResult GetRenderState(int option, int32_t* value) override {
    *value = states.count(option) ? states[option] : 0;
    return kOk;
  }
  nxResult DumpCache() override {
    calls.push_back("DumpCache");
    return kOk;
  }
  nxResult ClearCache() override {
    calls.push_back("ClearCache");
    return kOk;
  }
  nxResult GetDriver2D(nxDriver2D** d) override {
    *d = &switch2D;
    return kOk;
  }
  bool Called(const std::string& call) const {
    for (const std::string& c : calls)
      if (c == call) return true;
    return false;
  }
};

// A console that only records what is asked of it.
class nxRecordingConsole : public nxConsole {
 public:
  bool active = false;
  std::vector<std::string> calls;
  void Show() override {
    calls.push_back("Show");
    active = true;
  }
  void Hide() override {
    calls.push_back("Hide");
    active = false;
  }
  void PutText(const char*, ...) override {}
  void ExecuteCommand(const char*) override {}
  void Draw(nxIntRect*) override {}
  bool IsActive() override { return active; }
  void Clear() override { calls.push_back("Clear"); }
};

#endif
